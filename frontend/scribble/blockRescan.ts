// A keystroke changes a line or two of a long page: the blocks before and after the change are
// taken over from the last scan, and only the stretch between them is scanned again. The result
// equals a full scan of the new lines.
import { scanMarkdownBlocks, scanMarkdownBlocksFrom, type ScannedBlock } from './markdown';

export interface BlockScan {
  lines: readonly string[];
  preserveBlankLines: boolean;
  blocks: ScannedBlock[];
  /** Where the blocks taken over unchanged from the last scan begin and end (`kept` before). */
  rescanned: { first: number; end: number; replacedFirst: number; replacedEnd: number };
}

export function scanBlocks(lines: string[], preserveBlankLines: boolean): BlockScan {
  const blocks = scanMarkdownBlocks(lines, preserveBlankLines);
  return {
    lines,
    preserveBlankLines,
    blocks,
    rescanned: { first: 0, end: blocks.length, replacedFirst: 0, replacedEnd: 0 },
  };
}

/** The blocks of `lines`, reusing those of `previous` that the change cannot have touched. */
export function rescanBlocks(
  previous: BlockScan | null,
  lines: string[],
  preserveBlankLines: boolean,
): BlockScan {
  if (!previous || previous.preserveBlankLines !== preserveBlankLines) {
    return scanBlocks(lines, preserveBlankLines);
  }
  const before = previous.lines;
  const old = previous.blocks;
  const shorter = Math.min(before.length, lines.length);
  let head = 0;
  while (head < shorter && before[head] === lines[head]) head += 1;
  if (head === before.length && head === lines.length) {
    return {
      lines,
      preserveBlankLines,
      blocks: old,
      rescanned: { first: 0, end: 0, replacedFirst: 0, replacedEnd: 0 },
    };
  }
  let tail = 0;
  while (
    tail < shorter - head &&
    before[before.length - 1 - tail] === lines[lines.length - 1 - tail]
  ) {
    tail += 1;
  }

  // A block reads its own lines and at most one line past its end (a paragraph asks whether the
  // next line starts a table): it stands only if all of those lie before the first change.
  let kept = 0;
  while (kept < old.length && old[kept].end + 1 < head) kept += 1;
  const from = kept > 0 ? old[kept - 1].end : 0;

  // Past the change, a scan that reaches a line where an old block started reads the same lines
  // from there on as that block did, so the old blocks from there on stand, moved by `shift`.
  const shift = lines.length - before.length;
  const tailStart = lines.length - tail;
  let resumed = old.length;
  let probe = kept;
  const { blocks: fresh, stoppedAt } = scanMarkdownBlocksFrom(
    lines,
    preserveBlankLines,
    from,
    (line) => {
      if (line < tailStart) return false;
      while (probe < old.length && old[probe].start < line - shift) probe += 1;
      if (probe < old.length && old[probe].start === line - shift) {
        resumed = probe;
        return true;
      }
      return false;
    },
  );
  if (stoppedAt === lines.length) resumed = old.length;

  const blocks = old.slice(0, kept);
  for (const block of fresh) blocks.push(block);
  for (let j = resumed; j < old.length; j += 1) {
    const moved = old[j];
    blocks.push(
      shift === 0
        ? moved
        : { block: moved.block, start: moved.start + shift, end: moved.end + shift },
    );
  }
  return {
    lines,
    preserveBlankLines,
    blocks,
    rescanned: {
      first: kept,
      end: kept + fresh.length,
      replacedFirst: kept,
      replacedEnd: resumed,
    },
  };
}
