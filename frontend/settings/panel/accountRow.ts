// The account row's title and subtitle for each sign-in status. The "disabled" subtitle holds a
// code fragment, so the component builds it; `subtitle` is null there.
export interface AccountRowText {
  title: string;
  subtitle: string | null;
  signedIn: boolean;
}

export function accountRowText(status: string, email: string | null | undefined): AccountRowText {
  switch (status) {
    case 'authenticated':
      return { title: 'Signed in', subtitle: email ?? '', signedIn: true };
    case 'loading':
      return { title: 'Checking status…', subtitle: 'Verifying credentials…', signedIn: false };
    case 'error':
      return {
        title: 'Sync unavailable',
        subtitle:
          'We couldn’t reach the sync service. Double-check your account keys and try again.',
        signedIn: false,
      };
    case 'disabled':
      return { title: 'Sync disabled', subtitle: null, signedIn: false };
    default:
      return {
        title: 'Offline mode',
        subtitle: 'Not signed in. Keep working offline or connect to sync across devices.',
        signedIn: false,
      };
  }
}
