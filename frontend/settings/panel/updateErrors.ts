// Turns any failure of the update check or install into the panel's own words; the cause
// itself only goes to the console.

export interface UpdateErrorText {
  status: string;
  toast: string;
}

const ROWS: readonly { words: readonly string[]; text: UpdateErrorText }[] = [
  {
    words: ['404', 'not_found', 'not found', 'object not found'],
    text: {
      status: 'No update feed found yet. Updates have not been published for this build.',
      toast: 'No updates published yet.',
    },
  },
  {
    words: ['capabil', 'permission', 'not allowed', 'denied'],
    text: {
      status: 'Updates are disabled for this build (missing updater permissions).',
      toast: 'Updates are disabled for this build.',
    },
  },
  {
    words: ['endpoints', 'pubkey', 'not configured', 'no updater'],
    text: {
      status: 'Updates are not configured for this build yet.',
      toast: 'Updates are not configured for this build.',
    },
  },
  {
    words: ['timeout', 'network', 'fetch'],
    text: {
      status: 'Could not reach the update server. Check your connection and try again.',
      toast: 'Could not reach the update server right now.',
    },
  },
];

const FALLBACK: UpdateErrorText = {
  status: 'Unable to check for updates right now.',
  toast: 'Unable to check for updates right now.',
};

function failureText(error: unknown): string {
  if (error === null || error === undefined) return '';
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

export function describeUpdateError(error: unknown): UpdateErrorText {
  const text = failureText(error).trim().toLowerCase();
  for (const row of ROWS) {
    if (row.words.some((word) => text.includes(word))) return { ...row.text };
  }
  return { ...FALLBACK };
}
