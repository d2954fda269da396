// The three demo events the board answers in developer builds, and the cursor it mounts. A
// release build never imports this module, so it ignores the events.
import { tick } from 'svelte';
import { invokeCommand, isShellRuntime, tryInvokeCommand } from '$shell/shellBridge';
import { showToast } from '$shell/toast';
import { isDemoRunning, DEMO_ALREADY_RUNNING } from './demoSession';
import {
  SETTINGS_WALKTHROUGHS,
  isWalkthroughName,
  marketingScripts,
  runHeroDemo,
} from './walkthroughs';

export { default as MarketingCursor } from './MarketingCursor.svelte';

export const RUN_SCRIPT_EVENT = 'quorvel:run-script';
export const START_HERO_DEMO_EVENT = 'quorvel:start-hero-demo';
export const RECORD_HERO_DEMO_EVENT = 'quorvel:record-hero-demo';

/** What the board does for the demos. */
export interface DemoBoard {
  /** Closes the board's panels, overlays and dialogs and dismisses the offline notice. */
  closeAll(): void;
  openSettings(): void;
  /** Closes the welcome dialog and puts the tour at rest, writing no status. */
  pauseTour(): void;
  selectTab(tab: string): void;
}

export function attachDemoEntryPoints(board: DemoBoard): () => void {
  let recording = false;

  const hero = () =>
    runHeroDemo(async () => {
      board.closeAll();
      board.pauseTour();
      board.selectTab('tasks');
      await tick();
      showToast('Running demo…');
    });

  const onRunScript = (event: Event) => {
    const name = (event as CustomEvent<{ script?: unknown } | null>).detail?.script;
    if (!isWalkthroughName(name)) return;
    if (isDemoRunning()) {
      showToast(DEMO_ALREADY_RUNNING);
      return;
    }
    board.closeAll();
    if (SETTINGS_WALKTHROUGHS.has(name)) board.openSettings();
    void marketingScripts[name]();
  };

  const onStartHero = () => {
    void hero();
  };

  const onRecordHero = async () => {
    if (recording) {
      showToast('Recording already running.');
      return;
    }
    if (!isShellRuntime()) {
      showToast('Recording is available in the desktop app.');
      return;
    }
    recording = true;
    try {
      showToast('Recording…');
      await invokeCommand('start_demo_recording_command', { label: 'hero' });
      await hero();
      const path = await invokeCommand('stop_demo_recording_command');
      showToast(`Saved demo to ${path}`);
    } catch (error) {
      console.warn('Failed to record demo:', error);
      void tryInvokeCommand('stop_demo_recording_command');
      showToast('Recording failed — check console output.');
    } finally {
      recording = false;
    }
  };

  window.addEventListener(RUN_SCRIPT_EVENT, onRunScript);
  window.addEventListener(START_HERO_DEMO_EVENT, onStartHero);
  window.addEventListener(RECORD_HERO_DEMO_EVENT, onRecordHero);
  return () => {
    window.removeEventListener(RUN_SCRIPT_EVENT, onRunScript);
    window.removeEventListener(START_HERO_DEMO_EVENT, onStartHero);
    window.removeEventListener(RECORD_HERO_DEMO_EVENT, onRecordHero);
  };
}
