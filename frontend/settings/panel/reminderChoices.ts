// The cadence and repeat chips of the reminders section.

export interface ReminderScheduleOption {
  value: string;
  label: string;
  tooltip: string;
  description: string;
}

export const reminderScheduleOptions: readonly ReminderScheduleOption[] = [
  {
    value: 'off',
    label: 'Off',
    tooltip: 'No reminders',
    description: 'Disable desktop notifications for all tasks.',
  },
  {
    value: 'single',
    label: 'Gentle',
    tooltip: 'Gentle (15 minutes before)',
    description: 'One reminder shortly before the due time.',
  },
  {
    value: 'tight',
    label: 'Standard',
    tooltip: 'Standard (5 minutes & due)',
    description: 'Two reminders: five minutes before and at the due time.',
  },
  {
    value: 'focused',
    label: 'Focused',
    tooltip: 'Focused (10, 5 & due)',
    description: 'Three reminders leading into the due moment.',
  },
  {
    value: 'full',
    label: 'Persistent',
    tooltip: 'Persistent (15, 10, 5 & due)',
    description: 'A rolling series of reminders for time-critical tasks.',
  },
];

export const REPEAT_INTERVAL_CHOICES: readonly number[] = [0, 1, 2, 3, 5, 10, 15];

const GENTLE_INDEX = 1;

/** The chip shown selected for a stored schedule: an unknown one shows "Gentle". */
export function cadenceIndexOf(schedule: unknown): number {
  const index = reminderScheduleOptions.findIndex((option) => option.value === schedule);
  return index === -1 ? GENTLE_INDEX : index;
}

/** The chip shown selected for a stored interval: one the chips do not offer shows "Off". */
export function repeatIndexOf(minutes: unknown): number {
  const index = REPEAT_INTERVAL_CHOICES.indexOf(minutes as number);
  return index === -1 ? REPEAT_INTERVAL_CHOICES.indexOf(0) : index;
}

export function cadenceDescription(index: number): string {
  return (reminderScheduleOptions[index] ?? reminderScheduleOptions[0]).description;
}

function minutesWord(minutes: number): string {
  return minutes === 1 ? 'minute' : 'minutes';
}

export function repeatChipLabel(minutes: number): string {
  return minutes === 0 ? 'Off' : `${minutes}m`;
}

export function repeatChipTooltip(minutes: number): string {
  return minutes === 0
    ? 'No follow-up reminders after the first alert'
    : `Repeat every ${minutes} ${minutesWord(minutes)}`;
}

export function repeatDescription(minutes: number): string {
  return minutes === 0
    ? 'Constant reminders are disabled.'
    : `Reminders will repeat roughly every ${minutes} ${minutesWord(minutes)} once the first alert has fired.`;
}
