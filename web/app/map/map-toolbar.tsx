import type { ComponentChildren } from "preact";
import { ArrowLeft, Camera, Check, Image, RefreshCw, Share2, Sprout } from "lucide-preact";
import { t } from "../../lib/i18n/index.ts";
import type { MapMode } from "./layout.ts";
import { MapLogo } from "./map-logo.tsx";

export interface MapToolbarProps {
  mode: MapMode;
  hasSnapshot: boolean;
  loading: boolean;
  copied: boolean;
  exporting: boolean;
  rendering: boolean;
  onMode(mode: MapMode): void;
  onReplay(): void;
  onShare(): void;
  onPng(): void;
  onCard(): void;
  onRefresh(): void;
  onBack(): void;
}

/** The map's top bar: mode switch, growth replay, share and export, refresh, and the way back. */
export function MapToolbar(props: MapToolbarProps) {
  /** An action button whose words hide on narrow windows; its name stays for assistive technology. */
  const action = (name: string, label: string, icon: ComponentChildren, onClick: () => void, disabled = false, shown = label) => (
    <button type="button" class="map-btn" data-action={name} aria-label={label} title={label} disabled={disabled} onClick={onClick}>
      {icon}
      <span class="map-btn-label">{shown}</span>
    </button>
  );
  const mode = (value: MapMode, label: string) => (
    <button type="button" class={"map-btn" + (props.mode === value ? " map-btn-active" : "")} aria-pressed={props.mode === value} onClick={() => props.onMode(value)}>
      {label}
    </button>
  );
  return (
    <header class="map-toolbar">
      <div class="map-dots" aria-hidden="true">
        <i />
        <i />
        <i />
      </div>
      <MapLogo size={18} ring={6.5} stroke={2.4} dot={2.6} />
      <h1 class="map-title">{t("treeTitle")}</h1>
      <div class="map-actions">
        <div class="map-modes" role="group" aria-label={t("mapModeLabel")}>
          {mode("arch", t("treeModeArch"))}
          {mode("history", t("treeModeHistory"))}
        </div>
        {action("replay", t("treeGrowthReplay"), <Sprout size={14} aria-hidden="true" />, props.onReplay)}
        {action(
          "share",
          props.copied ? t("shareCopied") : t("treeShare"),
          props.copied ? <Check size={14} aria-hidden="true" /> : <Share2 size={14} aria-hidden="true" />,
          props.onShare,
          !props.hasSnapshot,
        )}
        {action("png", t("treeExportPng"), <Image size={14} aria-hidden="true" />, props.onPng, !props.hasSnapshot || props.exporting, props.exporting ? "…" : undefined)}
        {action("card", t("treeShareCard"), <Camera size={14} aria-hidden="true" />, props.onCard, !props.hasSnapshot || props.rendering, props.rendering ? "…" : undefined)}
        {action("refresh", t("treeRefresh"), <RefreshCw size={14} aria-hidden="true" />, props.onRefresh, props.loading)}
        {action("back", t("treeBack"), <ArrowLeft size={14} aria-hidden="true" />, props.onBack)}
      </div>
    </header>
  );
}
