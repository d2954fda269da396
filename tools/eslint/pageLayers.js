// The page's one architectural rule: a module imports only from its own layer or a lower one.
// Layers are folders under the page's root, lowest first; folders in one entry share a layer.
// Files and targets outside the listed folders are not judged.
import path from 'node:path';

/**
 * @typedef {{
 *   root: string,
 *   layers: (string | string[])[],
 *   aliases?: Record<string, string>,
 * }} Options
 */

/** @type {import('eslint').Rule.RuleModule} */
export const pageLayersRule = {
  meta: {
    type: 'problem',
    docs: { description: 'refuse an import from a higher layer of the page' },
    schema: [
      {
        type: 'object',
        properties: {
          root: { type: 'string' },
          layers: { type: 'array', items: { anyOf: [{ type: 'string' }, { type: 'array' }] } },
          aliases: { type: 'object', additionalProperties: { type: 'string' } },
        },
        required: ['root', 'layers'],
        additionalProperties: false,
      },
    ],
    messages: {
      upward:
        "'{{folder}}' (layer {{fromRank}}) must not import '{{source}}' from '{{target}}' " +
        '(layer {{toRank}}); let the higher layer register a callback or listen to an event instead.',
    },
  },
  create(context) {
    const options = /** @type {Options} */ (context.options[0]);
    const root = path.resolve(context.cwd, options.root);
    /** @type {Map<string, number>} */
    const rank = new Map();
    options.layers.forEach((entry, index) => {
      for (const folder of Array.isArray(entry) ? entry : [entry]) rank.set(folder, index);
    });
    const aliases = options.aliases ?? {};

    /** The first folder under the root of a path, or null outside it. */
    const folderOf = (/** @type {string} */ file) => {
      const relative = path.relative(root, file);
      if (relative.startsWith('..') || path.isAbsolute(relative)) return null;
      const parts = relative.split(path.sep);
      return parts.length > 1 ? parts[0] : null;
    };

    const file = context.physicalFilename;
    const folder = folderOf(file);
    const fromRank = folder === null ? undefined : rank.get(folder);
    if (fromRank === undefined) return {};

    /** The target's path under the root, or null for a package. @param {string} source */
    const targetPath = (source) => {
      if (source.startsWith('.')) {
        const relative = path.relative(root, path.resolve(path.dirname(file), source));
        return relative.split(path.sep).join('/');
      }
      const [head, ...rest] = source.split('/');
      return head in aliases ? [aliases[head], ...rest].join('/') : null;
    };

    /** @param {import('estree').Node | null | undefined} node */
    const check = (node) => {
      if (!node || node.type !== 'Literal' || typeof node.value !== 'string') return;
      const targetFile = targetPath(node.value);
      if (targetFile === null || targetFile.startsWith('..')) return;
      const target = targetFile.split('/')[0];
      const toRank = rank.get(target);
      if (toRank === undefined || toRank <= fromRank) return;
      context.report({
        node,
        messageId: 'upward',
        data: { folder, source: node.value, target, fromRank, toRank },
      });
    };

    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
    };
  },
};

export default { rules: { 'page-layers': pageLayersRule } };
