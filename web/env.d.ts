/// <reference types="vite/client" />

/** The service origin the pages talk to, fixed when the site is built. */
declare const __SERVICE_ORIGIN__: string;
