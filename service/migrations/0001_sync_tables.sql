-- The tables the page syncs: tasks, the scribble content and the settings of each user, each
-- row owned by one auth user. Row security is the boundary between users: a signed-in user
-- reads and changes only rows whose user_id is their own, and the public key reaches nothing.
-- Safe to apply again: every step checks what is already there.
begin;

create table if not exists public.tasks (
  id uuid primary key,
  title text not null,
  due_date timestamptz,
  is_completed boolean not null default false,
  completed_at timestamptz,
  created_at timestamptz not null default now(),
  sort_order integer not null default 0,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  recurrence text not null default 'none',
  ink text
);
create index if not exists tasks_user_id_idx on public.tasks (user_id);

create table if not exists public.scribbles (
  user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  content text not null default '',
  updated_at timestamptz not null default now()
);

create table if not exists public.user_settings (
  user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  payload jsonb not null
);

-- Signed-in users read and write through the policies below; the public key gets nothing.
revoke all on table public.tasks, public.scribbles, public.user_settings from anon, authenticated;
grant select, insert, update, delete
  on table public.tasks, public.scribbles, public.user_settings to authenticated;

alter table public.tasks enable row level security;
alter table public.scribbles enable row level security;
alter table public.user_settings enable row level security;

do $$
declare
  target text;
begin
  foreach target in array array['tasks', 'scribbles', 'user_settings'] loop
    if not exists (select 1 from pg_policies
                   where schemaname = 'public' and tablename = target
                     and policyname = target || ': owner reads') then
      execute format(
        'create policy %I on public.%I for select to authenticated
           using (user_id = (select auth.uid()))',
        target || ': owner reads', target);
    end if;
    if not exists (select 1 from pg_policies
                   where schemaname = 'public' and tablename = target
                     and policyname = target || ': owner inserts') then
      execute format(
        'create policy %I on public.%I for insert to authenticated
           with check (user_id = (select auth.uid()))',
        target || ': owner inserts', target);
    end if;
    if not exists (select 1 from pg_policies
                   where schemaname = 'public' and tablename = target
                     and policyname = target || ': owner updates') then
      execute format(
        'create policy %I on public.%I for update to authenticated
           using (user_id = (select auth.uid()))
           with check (user_id = (select auth.uid()))',
        target || ': owner updates', target);
    end if;
    if not exists (select 1 from pg_policies
                   where schemaname = 'public' and tablename = target
                     and policyname = target || ': owner deletes') then
      execute format(
        'create policy %I on public.%I for delete to authenticated
           using (user_id = (select auth.uid()))',
        target || ': owner deletes', target);
    end if;
  end loop;
end
$$;

-- The page listens to row changes of the scribble content and the settings.
do $$
declare
  target text;
begin
  foreach target in array array['scribbles', 'user_settings'] loop
    if not exists (select 1 from pg_publication_tables
                   where pubname = 'supabase_realtime' and schemaname = 'public'
                     and tablename = target) then
      execute format('alter publication supabase_realtime add table public.%I', target);
    end if;
  end loop;
end
$$;

commit;
