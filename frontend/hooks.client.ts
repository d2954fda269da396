import type { HandleClientError } from '@sveltejs/kit';

// Unexpected errors of a route are only logged; the error page shows them.
export const handleError: HandleClientError = ({ error }) => {
  console.error(error);
};
