// The page's scribble store: one workspace, loaded when this module starts and saved on change.
import { auth } from '$sync/auth';
import { scribbleService } from './scribbleService';
import { createScribbleStore, type ScribbleStore } from './scribbleWorkspaceStore';

export type { ScribbleChange, ScribbleChangeOrigin, ScribbleStore } from './scribbleWorkspaceStore';

export const scribble: ScribbleStore = createScribbleStore({
  service: scribbleService,
  auth,
  events: typeof window === 'undefined' ? null : window,
});
