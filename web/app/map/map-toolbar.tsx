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
      <h1 class="map-title">{t("mapTitle")}</h1>
      <div class="map-actions">
        <div class="map-modes" role="group" aria-label={t("mapModeLabel")}>
          {mode("arch", t("mapModeArch"))}
          {mode("history", t("mapModeHistory"))}
        </div>
        <button type="button" class="map-btn" onClick={props.onReplay}>
          <Sprout size={14} aria-hidden="true" />
          {t("mapGrowthReplay")}
        </button>
        <button type="button" class="map-btn" data-action="share" disabled={!props.hasSnapshot} onClick={props.onShare}>
          {props.copied ? <Check size={14} aria-hidden="true" /> : <Share2 size={14} aria-hidden="true" />}
          {props.copied ? t("mapShareCopied") : t("mapShare")}
        </button>
        <button type="button" class="map-btn" data-action="png" disabled={!props.hasSnapshot || props.exporting} onClick={props.onPng}>
          <Image size={14} aria-hidden="true" />
          {props.exporting ? "…" : t("mapExportPng")}
        </button>
        <button type="button" class="map-btn" data-action="card" disabled={!props.hasSnapshot || props.rendering} onClick={props.onCard}>
          <Camera size={14} aria-hidden="true" />
          {props.rendering ? "…" : t("mapShareCard")}
        </button>
        <button type="button" class="map-btn" data-action="refresh" disabled={props.loading} onClick={props.onRefresh}>
          <RefreshCw size={14} aria-hidden="true" />
          {t("mapRefresh")}
        </button>
        <button type="button" class="map-btn" data-action="back" onClick={props.onBack}>
          <ArrowLeft size={14} aria-hidden="true" />
          {t("mapBack")}
        </button>
      </div>
    </header>
  );
}
