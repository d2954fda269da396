-- The page's change channels ("tasks:", "scribbles:" and "user_settings:" followed by a user
-- id) are private: only the signed-in user the topic names may join one, hear its messages or
-- send on it. The public key and every other user are refused. Safe to apply again.
begin;

do $$
begin
  if not exists (select 1 from pg_policies
                 where schemaname = 'realtime' and tablename = 'messages'
                   and policyname = 'user channels: owner receives') then
    create policy "user channels: owner receives" on realtime.messages
      for select to authenticated
      using ((select realtime.topic()) in ('tasks:' || (select auth.uid())::text,
                                           'scribbles:' || (select auth.uid())::text,
                                           'user_settings:' || (select auth.uid())::text));
  end if;
  if not exists (select 1 from pg_policies
                 where schemaname = 'realtime' and tablename = 'messages'
                   and policyname = 'user channels: owner sends') then
    create policy "user channels: owner sends" on realtime.messages
      for insert to authenticated
      with check ((select realtime.topic()) in ('tasks:' || (select auth.uid())::text,
                                                'scribbles:' || (select auth.uid())::text,
                                                'user_settings:' || (select auth.uid())::text));
  end if;
end
$$;

commit;
