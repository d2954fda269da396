# Writes the page's build-time values (from the environment) to OUT, touching it only when they
# changed, so that a changed value rebuilds the page and an unchanged one does not.
set(text "")
foreach(name SUPABASE_URL SUPABASE_ANON_KEY SUPABASE_EMAIL_REDIRECT QUORVEL_DEEP_LINK_SCHEME
    QUORVEL_GLASS_THEME)
  string(APPEND text "${name}=$ENV{${name}}\n")
endforeach()
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
