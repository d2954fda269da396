import type { HandleClientError } from '@sveltejs/kit';
import { linkSync } from '$sync/syncLink';

// The task and scribble stores reach the hosted backend through links the sync layer registers;
// this module runs before any route module, so every store starts linked.
linkSync();

// Unexpected errors of a route are only logged; the error page shows them.
export const handleError: HandleClientError = ({ error }) => {
  console.error(error);
};
