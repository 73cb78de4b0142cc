import { useEffect, useState } from "preact/hooks";
import { t, type DictKey } from "../../lib/i18n/index.ts";
import { DialogFrame } from "../../components/dialog-frame.tsx";
import { canInstallAtOnce, installOffer, installed, runsInstalled, showInstallOffer, type Platform } from "./install-offer.ts";

const PLATFORMS: readonly (readonly [Platform, string])[] = [
  ["windows", "Windows"],
  ["macos", "macOS"],
  ["linux", "Linux"],
  ["android", "Android"],
  ["ios", "iPhone · iPad"],
];

function hintFor(platform: Platform): DictKey {
  if (platform === "android") return "appAndroidHint";
  if (platform === "ios") return "appIosHint";
  return "appDesktopHint";
}

export function InstallDialog(props: { onClose: () => void }) {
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
          {platform === null ? (
            PLATFORMS.map(([code, label]) => (
              <button type="button" class="btn btn-block" key={code} onClick={() => setPlatform(code)}>
                {label}
              </button>
            ))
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
                    {t("appInstallNow") + " ↓"}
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
          <span class="chip chip-ok">{"✓ " + t("appDone")}</span>
        ) : (
          <button type="button" class="btn btn-primary btn-big" onClick={() => setOpen(true)}>
            {t("appBtn") + " ↓"}
          </button>
        )}
        <a class="btn btn-big" href="/downloads/quorix-windows.exe">
          {"🪟 " + t("appDlWin")}
        </a>
        <span class="app-soon">{`🍎 ${t("appDlMac")} · ${t("appSoon")}`}</span>
        <span class="app-soon">{`🐧 ${t("appDlLinux")} · ${t("appSoon")}`}</span>
      </div>
      <div class="app-cards">
        {CARDS.map(([title, text]) => (
          <div class="app-card" key={title}>
            <h3>{t(title)}</h3>
            <p>{t(text)}</p>
          </div>
        ))}
      </div>
      {open ? <InstallDialog onClose={() => setOpen(false)} /> : null}
    </section>
  );
}
