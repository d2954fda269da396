import { configure } from '@testing-library/svelte';

// The build machines are shared: a wait on a busy CPU is slow, not wrong.
configure({ asyncUtilTimeout: 10_000 });

// Gaps of jsdom that the page's components meet at import time.
if (typeof window !== 'undefined' && typeof window.matchMedia !== 'function') {
  window.matchMedia = (query: string): MediaQueryList =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addEventListener: () => {},
      removeEventListener: () => {},
      addListener: () => {},
      removeListener: () => {},
      dispatchEvent: () => false,
    }) as MediaQueryList;
}

// Svelte transitions run through Element.animate, which jsdom lacks: finish at once.
if (typeof Element !== 'undefined' && typeof Element.prototype.animate !== 'function') {
  Element.prototype.animate = function animate(): Animation {
    const animation = {
      playState: 'finished',
      currentTime: 0,
      effect: null as AnimationEffect | null,
      onfinish: null as ((event: AnimationPlaybackEvent) => void) | null,
      cancel() {},
      finish() {},
    };
    setTimeout(() => animation.onfinish?.({} as AnimationPlaybackEvent), 0);
    return animation as unknown as Animation;
  };
}
