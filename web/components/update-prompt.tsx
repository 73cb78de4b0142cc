/**
 * The update prompt of the desktop application: the version and a check button at the bottom
 * left, and the offer dialog with the download progress. It stands outside the locale service
 * and always speaks Russian.
 */
import { useEffect, useMemo } from "preact/hooks";
import { ru } from "../lib/i18n/index.ts";
import { bridgeUpdateHost, createUpdateController, type UpdateHost } from "./update-controller.ts";
import "./update-prompt.css";

export const CHECK_LABEL = "Проверить обновления";
export const CHECKING_LABEL = "Проверяю…";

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
          {forcedRunning.value ? CHECKING_LABEL : CHECK_LABEL}
        </button>
        {status.value ? (
          <span class="update-status" title={status.value}>
            {status.value}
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
            <h2 id="update-title">{ru.updTitle}</h2>
            <p class="update-line">QUORIX {offered.value.version}</p>
            {state === "offer" ? (
              <div class="update-buttons">
                <button type="button" class="update-secondary" onClick={() => controller.postpone()}>
                  {ru.updLater}
                </button>
                <button type="button" class="update-primary" onClick={() => void controller.install()}>
                  {ru.updBtn}
                </button>
              </div>
            ) : null}
            {state === "downloading" ? (
              <div class="update-progress">
                <p>
                  {ru.updDownloading} {progress.value}%
                </p>
                <div class="update-track" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={progress.value}>
                  <div class="update-fill" style={{ width: progress.value + "%" }} />
                </div>
              </div>
            ) : null}
            {state === "installing" ? <p>{ru.updInstalling}</p> : null}
            {state === "restarting" ? <p>{ru.updRestart}</p> : null}
            {state === "error" ? (
              <>
                <p class="update-error">{ru.updError}</p>
                <div class="update-buttons">
                  <button type="button" class="update-primary" onClick={() => void controller.install()}>
                    {ru.updBtn}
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
