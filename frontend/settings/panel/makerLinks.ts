// The maker's card in "About": where its four buttons lead.
export const MAKER_NAME = 'Quorvel';

export const MAKER_LINKS: readonly { label: string; url: string }[] = [
  { label: 'Website', url: 'https://quorvel.app' },
  { label: 'Privacy', url: 'https://quorvel.app/privacy' },
  { label: 'Terms', url: 'https://quorvel.app/terms' },
  { label: 'Support', url: 'mailto:support@quorvel.app' },
];
