import { useEffect, useState } from "preact/hooks";
import { t, type DictKey } from "../../lib/i18n/index.ts";
import { DialogFrame } from "../../components/dialog-frame.tsx";
import { Apple, Check, Download, Monitor, Smartphone, Terminal } from "lucide-preact";
import { SERVICE_ORIGIN } from "../../lib/api.ts";
import {
  canInstallAtOnce,
  installOffer,
  installed,
  releasePublished,
  runsInstalled,
  showInstallOffer,
  WINDOWS_INSTALLER_PATH,
  type Platform,
} from "./install-offer.ts";

const PLATFORMS: readonly (readonly [Platform, string, typeof Monitor])[] = [
  ["windows", "Windows", Monitor],
  ["macos", "macOS", Apple],
  ["linux", "Linux", Terminal],
  ["android", "Android", Smartphone],
  ["ios", "iPhone · iPad", Smartphone],
];

function hintFor(platform: Platform): DictKey {
  if (platform === "android") return "appAndroidHint";
  if (platform === "ios") return "appIosHint";
  return "appDesktopHint";
}

/** The install choices; `notice` opens it with a line on top (the installer not being published yet). */
export function InstallDialog(props: { onClose: () => void; notice?: string }) {
  const [platform, setPlatform] = useState<Platform | null>(null);
  const oneClick = platform !== null && canInstallAtOnce(platform, navigator.userAgent, installOffer.value !== null);
  return (
    <DialogFrame
      title={platform ? PLATFORMS.find(([p]) => p === platform)![1] : t("appChoose")}
      label={t("appChoose")}
      class="install-dialog"
      onClose={props.onClose}
    >
        <div class="install-body">
          {props.notice && platform === null ? (
            <p class="install-notice" role="status">
              {props.notice}
            </p>
          ) : null}
          {platform === null ? (
            <div class="install-platforms" role="group" aria-label={t("appPlatformsLabel")}>
              {PLATFORMS.map(([code, label, Icon]) => (
                <button type="button" class="btn btn-block" key={code} onClick={() => setPlatform(code)}>
                  <Icon size={18} aria-hidden="true" />
                  {label}
                </button>
              ))}
            </div>
          ) : (
            <>
              {oneClick ? (
                <>
                  <p>{t("appAutoHint")}</p>
                  <button
                    type="button"
                    class="btn btn-primary btn-block"
                    onClick={() => {
                      showInstallOffer();
                      props.onClose();
                    }}
                  >
                    <Download size={18} aria-hidden="true" />
                    {t("appInstallNow")}
                  </button>
                </>
              ) : (
                <p>{t(hintFor(platform))}</p>
              )}
              <button type="button" class="btn btn-block" onClick={() => setPlatform(null)}>
                {t("appBack")}
              </button>
            </>
          )}
        </div>
    </DialogFrame>
  );
}

const CARDS: readonly (readonly [DictKey, DictKey])[] = [
  ["appDesktop", "appDesktopHint"],
  ["appAndroid", "appAndroidHint"],
  ["appIos", "appIosHint"],
];

export function InstallSection() {
  const [open, setOpen] = useState(false);
  const [notice, setNotice] = useState<string | undefined>(undefined);
  const installer = SERVICE_ORIGIN + WINDOWS_INSTALLER_PATH;
  // Without script the link downloads as it is; with script it first asks whether the installer
  // is published, so nobody lands on the service's bare "not found" answer.
  const download = async (event: MouseEvent) => {
    event.preventDefault();
    if (await releasePublished(installer)) {
      window.location.assign(installer);
      return;
    }
    setNotice(t("appNoRelease"));
    setOpen(true);
  };
  // Known only in the running page; the prebuilt page offers the button.
  const [standalone, setStandalone] = useState(false);
  useEffect(() => setStandalone(runsInstalled()), []);
  const done = standalone || installed.value;
  return (
    <section class="app reveal" id="app">
      <h2>{t("appTitle")}</h2>
      <p class="section-sub">{t("appSub")}</p>
      <div class="app-actions">
        {done ? (
          <span class="chip chip-ok">
            <Check size={16} aria-hidden="true" />
            {t("appDone")}
          </span>
        ) : (
          <button
            type="button"
            class="btn btn-primary btn-big"
            onClick={() => {
              setNotice(undefined);
              setOpen(true);
            }}
          >
            <Download size={18} aria-hidden="true" />
            {t("appBtn")}
          </button>
        )}
        <a class="btn btn-big" href={installer} onClick={(event) => void download(event)}>
          <Monitor size={18} aria-hidden="true" />
          {t("appDlWin")}
        </a>
        <span class="app-soon">
          <Apple size={16} aria-hidden="true" />
          {`${t("appDlMac")} · ${t("appSoon")}`}
        </span>
        <span class="app-soon">
          <Terminal size={16} aria-hidden="true" />
          {`${t("appDlLinux")} · ${t("appSoon")}`}
        </span>
      </div>
      <div class="app-cards">
        {CARDS.map(([title, text]) => (
          <div class="app-card" key={title}>
            <h3>{t(title)}</h3>
            <p>{t(text)}</p>
          </div>
        ))}
      </div>
      {open ? <InstallDialog notice={notice} onClose={() => setOpen(false)} /> : null}
    </section>
  );
}
