-- The update feed: the public bucket "quorvel-updates" holds the release manifest and packages.
-- Anyone may read it; no client role may write it (releases are uploaded with the service key).
-- Safe to apply again.
begin;

insert into storage.buckets (id, name, public)
values ('quorvel-updates', 'quorvel-updates', true)
on conflict (id) do update set public = true
  where storage.buckets.public is distinct from true;

do $$
begin
  if not exists (select 1 from pg_policies
                 where schemaname = 'storage' and tablename = 'objects'
                   and policyname = 'quorvel-updates: anyone reads') then
    create policy "quorvel-updates: anyone reads" on storage.objects
      for select to anon, authenticated
      using (bucket_id = 'quorvel-updates');
  end if;
end
$$;

commit;
