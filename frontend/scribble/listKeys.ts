// Keys for the keyed lists of pages and lines. Stored identifiers may repeat (pages are not
// de-duplicated, line ids are kept as stored), and a keyed list refuses a repeated key.

/**
 * One key per id: the first holder of an id keeps the id, so its row keeps its element (and
 * its focus and transitions) as the list changes; a later holder is keyed by its position, a
 * number, which no id can equal.
 */
export function listKeys(ids: readonly string[]): (string | number)[] {
  const seen = new Set<string>();
  return ids.map((id, index) => {
    if (seen.has(id)) return index;
    seen.add(id);
    return id;
  });
}
