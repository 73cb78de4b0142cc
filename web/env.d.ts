/// <reference types="vite/client" />

/** The service origin the pages talk to, fixed when the site is built. */
declare const __SERVICE_ORIGIN__: string;

/** The deployer's operator details (build/operator-settings.ts), or null for the example ones. */
declare const __QUORIX_OPERATOR__: Partial<Record<string, string>> | null;
