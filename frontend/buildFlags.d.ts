// Fixed into the page when it is built (vite.config.ts). True only in developer builds, whose
// extra code (the panel's developer block, the walkthroughs, their seed and cursor) a release
// build leaves out of the bundle: guard such code with this constant and import it dynamically.
declare const __QUORVEL_DEVELOPER_BUILD__: boolean;
