/**
 * The update prompt of the desktop application: the version and a check button at the bottom
 * left, and the offer dialog with the download progress, in the interface language.
 */
import { useEffect, useMemo } from "preact/hooks";
import { t } from "../lib/i18n/index.ts";
import { bridgeUpdateHost, createUpdateController, type UpdateHost, type UpdateStatus } from "./update-controller.ts";
import "./update-prompt.css";

function statusText(status: UpdateStatus): string {
  return status.kind === "up-to-date" ? t("updUpToDate") : t("updCheckFailed", { reason: status.cause });
}

export function UpdatePrompt(props: { host?: UpdateHost }) {
  const controller = useMemo(() => createUpdateController(props.host ?? bridgeUpdateHost), []);
  useEffect(() => controller.start(), [controller]);

  const { version, status, offered, phase, progress, forcedRunning } = controller;
  const state = phase.value;

  return (
    <>
      <div class="update-bar">
        {version.value ? <span class="update-version">v{version.value}</span> : null}
        <button
          type="button"
          class="update-check"
          disabled={forcedRunning.value}
          onClick={() => void controller.check(true)}
        >
          {forcedRunning.value ? t("updChecking") : t("updCheck")}
        </button>
        {status.value ? (
          <span class="update-status" title={statusText(status.value)}>
            {statusText(status.value)}
          </span>
        ) : null}
      </div>
      {state !== "idle" && offered.value ? (
        <div
          class="update-backdrop"
          onClick={(event) => {
            if (event.target === event.currentTarget) controller.postpone();
          }}
        >
          <div class="update-dialog" role="dialog" aria-modal="true" aria-labelledby="update-title">
            <h2 id="update-title">{t("updTitle")}</h2>
            <p class="update-line">QUORIX {offered.value.version}</p>
            {state === "offer" ? (
              <div class="update-buttons">
                <button type="button" class="update-secondary" onClick={() => controller.postpone()}>
                  {t("updLater")}
                </button>
                <button type="button" class="update-primary" onClick={() => void controller.install()}>
                  {t("updBtn")}
                </button>
              </div>
            ) : null}
            {state === "downloading" ? (
              <div class="update-progress">
                <p>
                  {t("updDownloading")} {progress.value}%
                </p>
                <div class="update-track" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={progress.value}>
                  <div class="update-fill" style={{ width: progress.value + "%" }} />
                </div>
              </div>
            ) : null}
            {state === "installing" ? <p>{t("updInstalling")}</p> : null}
            {state === "restarting" ? <p>{t("updRestart")}</p> : null}
            {state === "error" ? (
              <>
                <p class="update-error">{t("updError")}</p>
                <div class="update-buttons">
                  <button type="button" class="update-primary" onClick={() => void controller.install()}>
                    {t("updBtn")}
                  </button>
                </div>
              </>
            ) : null}
          </div>
        </div>
      ) : null}
    </>
  );
}
