// The last step of the browser build, and its size check.
//
//   node web/site.mjs finish SITE LOADER_JS WORKER_JS EFFECTS_JSON   (the build runs this)
//   node web/site.mjs report SITE                       (web/size.sh)
//
// finish: squeezes the icons (the icon painter writes them stored, not
// deflated), names the build by a hash of everything it serves, writes the
// loader into index.html (one round trip fewer before the downloads start)
// and sw.js, each with that version and the list of files (each with its
// size and SHA-256) in front,
// pre-compresses every file that compresses (brotli and gzip, beside it, for
// web/serve.mjs or any static host), then checks the size budget.
//
// The budget: the page's whole download at most 1,000,000 bytes, and what the
// first playable frame needs (the page, the code, the data and the sound
// effects; not the music, which comes later) at most 500,000 bytes, each
// file counted as sent: gzipped where it compresses, as it is otherwise.
// Past either, the step fails, and the build with it.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync, readdirSync, existsSync, statSync, unlinkSync } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const kBudgetTotal = 1000000;
const kBudgetFirst = 500000;
// Already compressed: sent as they are.
const kStored = new Set(['.ogg', '.png']);

function fail(message) {
  console.error(`site.mjs: ${message}`);
  process.exit(1);
}

// The PNG with its pixel data deflated at the best level (same pixels).
function squeezePng(bytes) {
  const signature = bytes.subarray(0, 8);
  const chunks = [];
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IDAT') data.push(body);
    else chunks.push({ type, body });
    at += 12 + length;
  }
  if (!data.length) return bytes;
  const pixels = zlib.inflateSync(Buffer.concat(data));
  const packed = zlib.deflateSync(pixels, { level: 9 });
  const out = [signature];
  const crcTable = new Int32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  const crc = (buffer) => {
    let c = -1;
    for (const b of buffer) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ -1) >>> 0;
  };
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  for (const c of chunks) {
    if (c.type === 'IEND') out.push(chunk('IDAT', packed));
    out.push(chunk(c.type, c.body));
  }
  return Buffer.concat(out);
}

// Every file the site serves, as paths relative to it (not the compressed copies).
function siteFiles(site) {
  const list = [];
  const walk = (dir) => {
    for (const name of readdirSync(path.join(site, dir)).sort()) {
      const rel = dir ? `${dir}/${name}` : name;
      if (statSync(path.join(site, rel)).isDirectory()) walk(rel);
      else if (!/\.(gz|br)$/.test(name)) list.push(rel);
    }
  };
  walk('');
  return list;
}

const isMusic = (rel) => /^sounds\/.*_BGM_.*\.ogg$/.test(rel);
const isIcon = (rel) => /^icons\//.test(rel);
const compresses = (rel) => !kStored.has(path.extname(rel));

// What a file costs on the wire: its gzipped copy where it has one.
function sent(site, rel) {
  const gz = path.join(site, rel + '.gz');
  return compresses(rel) && existsSync(gz) ? statSync(gz).size : statSync(path.join(site, rel)).size;
}

function report(site) {
  const files = siteFiles(site);
  for (const need of ['index.html', 'brimlet.js', 'brimlet.wasm', 'brimlet.data', 'sw.js', 'sounds/effects.ogg']) {
    if (!files.includes(need)) fail(`${site}/${need} is missing: build the web preset first`);
  }
  let total = 0, first = 0, raw = 0;
  const rows = [];
  const group = { effects: [0, 0, 0], music: [0, 0, 0], icons: [0, 0, 0] };
  for (const rel of files) {
    const bytes = statSync(path.join(site, rel)).size;
    const wire = sent(site, rel);
    total += wire;
    raw += bytes;
    const needed = !isMusic(rel) && !isIcon(rel) && rel !== 'sw.js' && rel !== 'manifest.webmanifest';
    if (needed) first += wire;
    const g = isMusic(rel) ? 'music' : rel.startsWith('sounds/') ? 'effects' : isIcon(rel) ? 'icons' : null;
    if (g) {
      group[g][0]++; group[g][1] += bytes; group[g][2] += wire;
    } else {
      rows.push([rel, bytes, wire, needed ? 'first' : 'later']);
    }
  }
  rows.push([`sounds: effects (${group.effects[0]} file)`, group.effects[1], group.effects[2], 'first']);
  rows.push([`sounds: music (${group.music[0]} file)`, group.music[1], group.music[2], 'later']);
  rows.push([`icons (${group.icons[0]} files)`, group.icons[1], group.icons[2], 'later']);
  const line = (a, b, c, d) => console.log(`${a.padEnd(34)} ${String(b).padStart(10)} ${String(c).padStart(10)}  ${d}`);
  line('file', 'bytes', 'sent', 'needed');
  for (const r of rows) line(...r);
  line('total', raw, total, `(budget ${kBudgetTotal})`);
  line('first playable frame', '', first, `(budget ${kBudgetFirst})`);
  let over = false;
  if (total > kBudgetTotal) {
    console.error(`site.mjs: the download is over budget by ${total - kBudgetTotal} bytes`);
    over = true;
  }
  if (first > kBudgetFirst) {
    console.error(`site.mjs: the first playable frame needs ${first - kBudgetFirst} bytes more than its budget`);
    over = true;
  }
  if (over) process.exit(1);
  return { total, first };
}

// The page as written, before the build put its loader in.
const kLoaderTag = /<script src="loader\.js"[^>]*><\/script>|<script id="brimlet-loader">[\s\S]*?<\/script>/;

function finish(site, loaderSource, workerSource, effectsTable) {
  for (const rel of siteFiles(site)) {
    if (rel.endsWith('.png')) {
      const file = path.join(site, rel);
      const before = readFileSync(file);
      const after = squeezePng(before);
      if (after.length < before.length) writeFileSync(file, after);
    }
  }
  const loaderText = readFileSync(loaderSource, 'utf8');
  const workerText = readFileSync(workerSource, 'utf8');
  const effects = JSON.parse(readFileSync(effectsTable, 'utf8'));
  const pagePath = path.join(site, 'index.html');
  const pageText = readFileSync(pagePath, 'utf8');
  if (!kLoaderTag.test(pageText)) fail(`${pagePath} has no <script src="loader.js"> to put the loader in`);
  if (existsSync(path.join(site, 'loader.js'))) unlinkSync(path.join(site, 'loader.js'));
  const served = siteFiles(site).filter((rel) => rel !== 'index.html' && rel !== 'sw.js');
  const hash = createHash('sha256');
  for (const rel of served) hash.update(rel).update(readFileSync(path.join(site, rel)));
  hash.update(pageText.replace(kLoaderTag, '')).update(loaderText).update(workerText).update(JSON.stringify(effects));
  // Each file with its size and its SHA-256 (base64), which the loader and
  // the service worker check before using what they downloaded.
  const entry = (rel, first) => {
    const bytes = readFileSync(path.join(site, rel));
    return { path: rel, bytes: bytes.length, sha256: createHash('sha256').update(bytes).digest('base64'), first };
  };
  const game = ['brimlet.js', 'brimlet.wasm', 'brimlet.data'];
  const sounds = served.filter((rel) => rel.startsWith('sounds/'));
  const build = {
    name: 'brimlet',
    version: hash.digest('hex').slice(0, 12),
    code: { js: 'brimlet.js', wasm: 'brimlet.wasm', data: 'brimlet.data' },
    first: game.map((rel) => entry(rel, true)).concat([entry(effects.file, true)]),
    later: sounds.filter(isMusic).map((rel) => entry(rel, false)),
    effects,
    icons: served.filter(isIcon),
  };
  const head = `var brimletBuild = ${JSON.stringify(build)};\n`;
  // A "</script" in the script would end it early: written as "<\/script".
  // The page goes first, before everything else: the loader's lines of
  // comment stay in its source (a third of the page's bytes).
  const loaderCode = loaderText.split('\n').filter((l) => !/^\s*\/\//.test(l)).join('\n');
  const inline = (head + loaderCode).replace(/<\/script/gi, '<\\/script');
  writeFileSync(pagePath, pageText.replace(kLoaderTag, () => `<script id="brimlet-loader">\n${inline}</script>`));
  writeFileSync(path.join(site, 'sw.js'), head.replace('var brimletBuild', 'self.brimletBuild') + workerText);
  // Compressed copies of files no longer served go first.
  const leftovers = (dir) => {
    for (const name of readdirSync(path.join(site, dir))) {
      const rel = dir ? `${dir}/${name}` : name;
      if (statSync(path.join(site, rel)).isDirectory()) leftovers(rel);
      else if (/\.(gz|br)$/.test(name) && !existsSync(path.join(site, rel.slice(0, -3)))) unlinkSync(path.join(site, rel));
    }
  };
  leftovers('');
  for (const rel of siteFiles(site)) {
    const file = path.join(site, rel);
    for (const ending of ['.gz', '.br']) if (existsSync(file + ending)) unlinkSync(file + ending);
    if (!compresses(rel)) continue;
    const bytes = readFileSync(file);
    writeFileSync(file + '.gz', zlib.gzipSync(bytes, { level: 9 }));
    writeFileSync(file + '.br', zlib.brotliCompressSync(bytes, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }));
  }
  console.log(`site.mjs: build ${build.version}`);
  return report(site);
}

const [mode, site, ...rest] = process.argv.slice(2);
if (mode === 'finish' && site && rest.length === 3) finish(path.resolve(site), rest[0], rest[1], rest[2]);
else if (mode === 'report' && site) report(path.resolve(site));
else fail('usage: node web/site.mjs finish SITE LOADER_JS WORKER_JS EFFECTS_JSON | report SITE');
