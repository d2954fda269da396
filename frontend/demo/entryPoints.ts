// What the three demo events do. The board loads this module at the first of them (see
// demoEvents.ts), so a start that runs no walkthrough never loads it.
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

import {
  RECORD_HERO_DEMO_EVENT,
  RUN_SCRIPT_EVENT,
  START_HERO_DEMO_EVENT,
  type DemoBoard,
  type DemoEventHandlers,
} from './demoEvents';

export function demoEventHandlers(board: DemoBoard): DemoEventHandlers {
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

  return {
    [RUN_SCRIPT_EVENT]: onRunScript,
    [START_HERO_DEMO_EVENT]: onStartHero,
    [RECORD_HERO_DEMO_EVENT]: (_event: Event) => void onRecordHero(),
  };
}
