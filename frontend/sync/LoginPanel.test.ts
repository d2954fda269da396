import { afterEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';

const calls = vi.hoisted(() => ({
  signIn: vi.fn(async () => {}),
  signUp: vi.fn(async () => ({ data: { session: null }, error: null })),
}));

vi.mock('./auth', async () => {
  const { writable } = await import('svelte/store');
  const state = writable({ status: 'signed-out', session: null, error: null });
  return {
    auth: {
      subscribe: state.subscribe,
      signInWithPassword: calls.signIn,
      signUpWithPassword: calls.signUp,
    },
  };
});

const { default: LoginPanel } = await import('./LoginPanel.svelte');

afterEach(() => {
  calls.signIn.mockClear();
  calls.signUp.mockClear();
});

async function fill(label: string, value: string) {
  await fireEvent.input(screen.getByLabelText(label), { target: { value } });
}

describe('LoginPanel', () => {
  it.each([
    ['signin', 'a@b.co', '12345', '', false],
    ['signin', 'a@b.co', ' 123456 ', '', true],
    ['signin', '   ', '123456', '', false],
    ['signup', 'a@b.co', '123456', '123457', false],
    ['signup', 'a@b.co', '123456', ' 123456', true],
    ['signup', 'a@b.co', '12345', '12345', false],
  ])('%s with %o / %o / %o: submit enabled %s', async (mode, email, password, confirm, enabled) => {
    render(LoginPanel);
    if (mode === 'signup') await fireEvent.click(screen.getByText('Need an account? Create one'));
    await fill('Email', email);
    await fill('Password', password);
    if (mode === 'signup') await fill('Confirm password', confirm);
    const submit = screen.getByRole('button', {
      name: mode === 'signup' ? 'Create account' : 'Sign in',
    });
    expect((submit as HTMLButtonElement).disabled).toBe(!enabled);
  });

  it('sends trimmed values and, after a sign-up without a session, asks to confirm', async () => {
    const onClose = vi.fn();
    render(LoginPanel, { onClose });
    await fireEvent.click(screen.getByText('Need an account? Create one'));
    await fill('Email', ' ana@example.com ');
    await fill('Password', ' secret1 ');
    await fill('Confirm password', 'secret1');
    await fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    expect(await screen.findByText(/^Almost there!/)).toBeTruthy();
    expect(calls.signUp).toHaveBeenCalledWith('ana@example.com', 'secret1');
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('heading').textContent).toBe('Sign in to Quorvel');
    expect(screen.queryByLabelText('Confirm password')).toBeNull();
  });

  it('shows a failure as text', async () => {
    calls.signIn.mockRejectedValueOnce(new Error('<b>Invalid login credentials</b>'));
    render(LoginPanel);
    await fill('Email', 'ana@example.com');
    await fill('Password', 'secret1');
    await fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe('<b>Invalid login credentials</b>');
    expect(alert.querySelector('b')).toBeNull();
  });

  it('closes on Escape', async () => {
    const onClose = vi.fn();
    render(LoginPanel, { onClose });
    await fireEvent.keyDown(screen.getByLabelText('Email'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
