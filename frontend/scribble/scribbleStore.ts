// The page's scribble store: one workspace, loaded when this module starts and saved on change.
import { scribbleService } from './scribbleService';
import { scribbleSyncLink } from './scribbleSyncLink';
import { createScribbleStore, type ScribbleStore } from './scribbleWorkspaceStore';

export type { ScribbleChange, ScribbleChangeOrigin, ScribbleStore } from './scribbleWorkspaceStore';

export const scribble: ScribbleStore = createScribbleStore({
  service: scribbleService,
  auth: scribbleSyncLink()?.auth ?? null,
  events: typeof window === 'undefined' ? null : window,
});
