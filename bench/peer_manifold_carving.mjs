// W2's peer: the same 200 carves into the same level with Manifold (the
// manifold-3d package, its WebAssembly build run by Node).
//
//   node peer_manifold_carving.mjs <carves file> [<folder holding node_modules>]
//
// The carves file is what dump_cutter_shapes prints: the ten holes' planes
// (and corners) and the carves' slot, size and point. Each hole is made from
// its planes, as the engine cuts with them: the box [-1, 1]^3 trimmed by
// every one. The folder defaults to this script's.
// Prints "W2 manifold <key> <value>" lines in the engine program's form.
import { readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [carvesFile, prefixArg] = process.argv.slice(2);
if (!carvesFile) {
    console.error('usage: node peer_manifold_carving.mjs <carves file> [<node_modules folder>]');
    process.exit(2);
}
const prefix = path.resolve(prefixArg ?? path.dirname(fileURLToPath(import.meta.url)));
const packageDir = path.join(prefix, 'node_modules', 'manifold-3d');
const version = JSON.parse(readFileSync(path.join(packageDir, 'package.json'), 'utf8')).version;
const { default: Module } = await import(pathToFileURL(path.join(packageDir, 'manifold.js')).href);

// The reference volumes the engine prints beside its own.
const REFERENCE = { 0: 214020, 20: 214002.3905, 100: 213939.6502, 200: 213873.7903 };

function ReadCarves(text) {
    const holes = [];
    const carves = [];
    let hole = null;
    for (const line of text.split('\n')) {
        const w = line.trim().split(/\s+/);
        if (w[0] === 'shape') {
            hole = { corners: [], planes: [] };
            holes[Number(w[1])] = hole;
        } else if (w[0] === 'v' && hole) {
            hole.corners.push([Number(w[1]), Number(w[2]), Number(w[3])]);
        } else if (w[0] === 'p' && hole) {
            hole.planes.push({ normal: w.slice(1, 4).map(Number), offset: Number(w[4]) });
        } else if (w[0] === 'carve') {
            const point = w.slice(4, 7).map(Number);
            carves.push({ slot: Number(w[2]), size: Number(w[3]), point });
        }
    }
    return { holes, carves };
}

function Box(Manifold, lo, hi) {
    const size = hi.map((h, a) => h - lo[a]);
    const cube = Manifold.cube(size, false);
    const box = cube.translate(lo);
    cube.delete();
    return box;
}

// The cube [-30,30]^3 minus the room, plus the four pillars.
function BuildLevel(Manifold) {
    const cube = Box(Manifold, [-30, -30, -30], [30, 30, 30]);
    const room = Box(Manifold, [-10, -10, 0], [10, 10, 5]);
    let level = cube.subtract(room);
    room.delete();
    cube.delete();
    for (const [x, y] of [[5, 5], [-5, 5], [-5, -5], [5, -5]]) {
        const pillar = Box(Manifold, [x - 0.5, y - 0.5, 0], [x + 0.5, y + 0.5, 5]);
        const next = level.add(pillar);
        pillar.delete();
        level.delete();
        level = next;
    }
    level.numTri();
    return level;
}

// The hole where dot(normal, p) >= offset for every plane. Manifold takes
// the offset along the unit normal: the float normals are unit only to
// rounding, so the offset is divided by their length.
function HoleFromPlanes(Manifold, planes) {
    let hole = Box(Manifold, [-1, -1, -1], [1, 1, 1]);
    for (const { normal, offset } of planes) {
        const length = Math.hypot(...normal);
        const next = hole.trimByPlane(normal, offset / length);
        hole.delete();
        hole = next;
    }
    return hole;
}

function Line(key, value) {
    console.log(`W2 manifold ${key} ${value}`);
}

function Window(ms, from, to) {
    const part = ms.slice(from - 1, to);
    const mean = part.reduce((a, b) => a + b, 0) / part.length;
    Line(`carve_ms_${from}-${to}_mean`, mean.toFixed(3));
    Line(`carve_ms_${from}-${to}_max`, Math.max(...part).toFixed(3));
}

const wasm = await Module();
wasm.setup();
const { Manifold } = wasm;
const { holes, carves } = ReadCarves(readFileSync(carvesFile, 'utf8'));
if (holes.length !== 10 || carves.length !== 200) {
    console.error(`${carvesFile}: expected 10 shapes and 200 carves`);
    process.exit(1);
}

const date = new Date().toISOString().replace('T', ' ').slice(0, 19);
const load = os.loadavg()[0].toFixed(2);
console.log(`# ${date} UTC, ${os.availableParallelism()} cores, load ${load}`);
console.log(`# W2 CSG carving, Manifold peer: manifold-3d ${version}, its WebAssembly build ` +
            `in Node ${process.version}, one thread; holes from their planes`);
const hulls = holes.map((h) =>
    h.planes.length ? HoleFromPlanes(Manifold, h.planes) : Manifold.hull(h.corners));
hulls.forEach((h, i) => console.log(`# shape${i} ${h.numTri()} triangles`));
hulls.forEach((h, i) => Line(`shape${i}_volume`, h.volume().toFixed(6)));

let level = BuildLevel(Manifold);
function Volume(after) {
    const v = level.volume();
    Line(`volume_after_${after}`, v.toFixed(4));
    const reference = REFERENCE[after];
    const off = (v - reference).toFixed(4);
    console.log(`# volume_after_${after} reference ${reference.toFixed(4)}, off by ${off}`);
}
function State(after) {
    Line(`tris_after_${after}`, level.numTri());
    Volume(after);
}

State(0);
const ms = [];
for (let k = 1; k <= carves.length; k++) {
    const { slot, size, point } = carves[k - 1];
    const start = process.hrtime.bigint();
    const scaled = hulls[slot].scale(size);
    const hole = scaled.translate(point);
    const next = level.subtract(hole);
    // Manifold evaluates lazily: asking for the triangle count makes the
    // boolean happen inside the timing.
    next.numTri();
    const end = process.hrtime.bigint();
    scaled.delete();
    hole.delete();
    level.delete();
    level = next;
    ms.push(Number(end - start) / 1e6);
    if (k === 20) Volume(20);
    if (k === 100) State(100);
}
State(200);
Window(ms, 1, 10);
Window(ms, 91, 100);
Window(ms, 191, 200);
const total = ms.reduce((a, b) => a + b, 0);
Line('carve_ms_all_mean', (total / ms.length).toFixed(3));
Line('carve_s_total', (total / 1000).toFixed(3));
level.delete();
hulls.forEach((h) => h.delete());
