// The onboarding status and the demo flag: the two local-storage values that carry the welcome
// dialog and the tour across restarts. Failures are logged; the caller goes on in memory.

export const ONBOARDING_STATUS_KEY = 'quorvel.onboarding_v2_status';
export const DEMO_LOADED_KEY = 'quorvel.demo_loaded';

export type OnboardingStatus = 'pending' | 'in-progress' | 'completed' | 'skipped';

export interface StoredOnboarding {
  /** The stored text as it is (null when absent); values other than the four are kept as read. */
  status: string | null;
  demoLoaded: boolean;
}

/** What the board does at mount with the stored status. */
export interface OnboardingAtMount {
  welcomeOpen: boolean;
  /** The tour was under way: it resumes at its first stage. */
  resumeTour: boolean;
  demoLoaded: boolean;
}

function storage(): Storage {
  const local = typeof window === 'undefined' ? undefined : window.localStorage;
  if (!local) throw new Error('local storage is unavailable');
  return local;
}

/** Both values, or null (logged) when local storage cannot be read. */
export function readOnboardingState(): StoredOnboarding | null {
  try {
    const local = storage();
    return {
      status: local.getItem(ONBOARDING_STATUS_KEY),
      demoLoaded: local.getItem(DEMO_LOADED_KEY) === '1',
    };
  } catch (error) {
    console.warn('Unable to read onboarding state', error);
    return null;
  }
}

/** Writes the status; answers whether it was stored. */
export function persistOnboardingStatus(status: OnboardingStatus): boolean {
  try {
    storage().setItem(ONBOARDING_STATUS_KEY, status);
    return true;
  } catch (error) {
    console.warn('Unable to persist onboarding state', error);
    return false;
  }
}

/** Sets the demo flag once the demo day's tasks exist; answers whether it was stored. */
export function persistDemoLoaded(): boolean {
  try {
    storage().setItem(DEMO_LOADED_KEY, '1');
    return true;
  } catch (error) {
    console.warn('Unable to persist demo seed state', error);
    return false;
  }
}

/**
 * Reads the status once at mount: absent writes "pending" and opens the welcome dialog;
 * "completed" and "skipped" open nothing; "in-progress" resumes the tour; anything else opens
 * the dialog. Unreadable storage opens nothing.
 */
export function resolveOnboardingAtMount(): OnboardingAtMount {
  const stored = readOnboardingState();
  if (!stored) return { welcomeOpen: false, resumeTour: false, demoLoaded: false };
  const { status, demoLoaded } = stored;
  if (status === null) {
    persistOnboardingStatus('pending');
    return { welcomeOpen: true, resumeTour: false, demoLoaded };
  }
  if (status === 'completed' || status === 'skipped') {
    return { welcomeOpen: false, resumeTour: false, demoLoaded };
  }
  if (status === 'in-progress') return { welcomeOpen: false, resumeTour: true, demoLoaded };
  return { welcomeOpen: true, resumeTour: false, demoLoaded };
}
