// The "delete-account" function on the hosted backend's function runtime. The platform sets
// SUPABASE_URL and SUPABASE_SERVICE_ROLE_KEY in every function's environment.
import { createDeleteAccountHandler } from './handler.js';

declare const Deno: {
  env: { get(name: string): string | undefined };
  serve(handler: (request: Request) => Response | Promise<Response>): unknown;
};

Deno.serve(createDeleteAccountHandler({ env: (name) => Deno.env.get(name) }));
