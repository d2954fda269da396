// The account-deletion dialog: typed confirmation, the deletion, and what the user is told.

export interface DeleteAccountDeps {
  deleteAccount(): Promise<void>;
  notify(message: string): void;
}

/** The confirmation counts with surrounding blanks removed and in any letter case. */
export function deletionConfirmed(typed: string): boolean {
  return typed.trim().toUpperCase() === 'DELETE';
}

export class DeleteAccountFlow {
  open = $state(false);
  typed = $state('');
  deleting = $state(false);

  private readonly deps: DeleteAccountDeps;

  constructor(deps: DeleteAccountDeps) {
    this.deps = deps;
  }

  get canConfirm(): boolean {
    return deletionConfirmed(this.typed) && !this.deleting;
  }

  show(): void {
    this.typed = '';
    this.open = true;
  }

  cancel(): void {
    if (this.deleting) return;
    this.open = false;
    this.typed = '';
  }

  async confirmDeleteAccount(): Promise<void> {
    if (!this.canConfirm) return;
    this.deleting = true;
    try {
      await this.deps.deleteAccount();
      this.deps.notify("Account deleted. You're now working offline only.");
      this.open = false;
      this.typed = '';
    } catch (error) {
      console.error('[SettingsPanel] deleteAccount failed', error);
      this.deps.notify('Failed to delete account. Please try again shortly.');
    } finally {
      this.deleting = false;
    }
  }
}
