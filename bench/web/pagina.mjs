// The web edition's speed, in Debian's chromium headless driven by
// playwright-core: how long the page takes to load, its size, its CPU at
// rest and while the simulated CQM1 runs the whole work cycle with the
// ladder shown, and how fast it grades. Run by `bash scripts/bench.sh --web`
// (through scripts/medir_web.sh), which builds and serves the page and
// passes:
//   URL_PAGINA    the page on localhost
//   PAGINA        its folder (for the sizes)
//   CICLO         examples/plc/ciclo_completo.txt
//   PRACTICAS     examples/practicas
//   CORRECTOR     the grader's module built for the web (CrearCorrector)
//   ESCRITORIO    the desktop's figure: rig seconds graded per CPU second
//                 (bench_historial's row of every practice); optional
//   SEGUNDOS      the window of each CPU measure (10 unless told)
//   CARGAS        loads of each kind whose median is taken (7 unless told)
// Prints the rows of bench.sh's table on standard output
// (measure;value;reference;share;goal;met), its progress on standard error.
//
// CPU comes from /proc/<pid>/stat (utime + stime) of the browser's own
// processes, read before and after the window: it counts every thread of
// the renderer (the page's script, its compositor and raster threads) and
// of the GPU process, also threads that ended within the window, and it
// needs nothing in the page, so the measure does not disturb what it
// measures. Headless, the GPU process draws with SwiftShader on the CPU, so
// its share counts as the renderer's does: what a computer without a GPU
// pays. It counts in clock ticks (getconf CLK_TCK, 100 a second): over
// 10 s one tick is 0.1 % of a core, so "at rest" is met below 0.5 %, and a
// page that truly sleeps reads 0. CDP's Performance.getMetrics
// (TaskDuration) is printed beside it: it sees only the tasks of the page's
// main thread, which tells the script's share from the compositing's and
// the GPU's. The grading, which runs on that main thread alone, is timed
// by that thread's own nanoseconds (/proc/<pid>/task/<pid>/schedstat).
import { execFileSync, spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const URL_PAGINA = process.env.URL_PAGINA;
const PAGINA = process.env.PAGINA;
const SEGUNDOS = Number(process.env.SEGUNDOS || 10);
const CARGAS = Number(process.env.CARGAS || 7);
const ESCRITORIO = Number(process.env.ESCRITORIO || 0);
const TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const kVentana = { width: 1280, height: 1024 };

const filas = [];
const Fila = (...campos) => filas.push(campos.join(';'));
const Progreso = (texto) => process.stderr.write(texto + '\n');
const Mediana = (v) => {
  const o = [...v].sort((a, b) => a - b);
  return o.length % 2 ? o[(o.length - 1) / 2] : (o[o.length / 2 - 1] + o[o.length / 2]) / 2;
};
const KiB = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
const Gzip = (bytes) => spawnSync('gzip', ['-9c'], { input: bytes, maxBuffer: 1 << 30 }).stdout.length;

// --- The browser's processes -------------------------------------------------
// Every process of the browser (playwright starts it as a child of this
// one), with its kind (the --type= of its command line: renderer,
// gpu-process, utility, zygote; none: the browser itself).
function Procesos(raiz) {
  const padre = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const s = readFileSync(`/proc/${d}/stat`, 'utf8');
      padre.set(Number(d), Number(s.slice(s.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* it ended */ }
  }
  const bajo = (pid) => {
    for (let p = pid; p > 1; p = padre.get(p) ?? 0) if (p === raiz) return true;
    return false;
  };
  const procesos = [];
  for (const pid of padre.keys()) {
    if (!bajo(pid)) continue;
    try {
      const linea = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!linea.includes('chromium')) continue;
      const tipo = /--type=([a-z-]+)/.exec(linea);
      procesos.push({ pid, tipo: tipo ? tipo[1] : 'navegador' });
    } catch { /* it ended */ }
  }
  return procesos;
}
// Seconds of CPU a process has used, all its threads, ended ones too.
function Cpu(pid) {
  try {
    const s = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const campos = s.slice(s.lastIndexOf(')') + 2).split(' ');
    return (Number(campos[11]) + Number(campos[12])) / TICKS;
  } catch {
    return null;
  }
}
// Seconds of CPU of the main thread of a renderer (its first thread).
function CpuHiloPrincipal(pid) {
  const [ns] = readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ');
  return Number(ns) / 1e9;
}

// CPU per kind of process over `segundos`, and the page's main-thread task
// time as CDP counts it. Processes that start or end inside the window are
// left out (none should, with one page open).
async function MedirCpu(cdp, segundos) {
  const raiz = process.pid;
  const procesos = Procesos(raiz);
  const antes = new Map(procesos.map(({ pid }) => [pid, Cpu(pid)]));
  const tareas = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const tareas_antes = await tareas();
  const t = performance.now();
  await new Promise((r) => setTimeout(r, segundos * 1000));
  const reloj = (performance.now() - t) / 1000;
  const tareas_despues = await tareas();
  const por_tipo = {};
  for (const { pid, tipo } of procesos) {
    const despues = Cpu(pid);
    if (despues === null || antes.get(pid) === null) continue;
    por_tipo[tipo] = (por_tipo[tipo] || 0) + despues - antes.get(pid);
  }
  const pct = (s) => (s || 0) / reloj * 100;
  return {
    reloj,
    renderizador: pct(por_tipo.renderer),
    gpu: pct(por_tipo['gpu-process']),
    navegador: pct(por_tipo.navegador),
    otros: pct(Object.entries(por_tipo).filter(([k]) => !['renderer', 'gpu-process', 'navegador'].includes(k))
      .reduce((s, [, v]) => s + v, 0)),
    tareas: (tareas_despues - tareas_antes) / reloj * 100,
  };
}

// One measure as two rows: renderer + GPU against the goal, and the detail.
function FilasCpu(nombre, m, meta_pct, referencia) {
  const pagina = m.renderizador + m.gpu;
  const ms = pagina / 100 * m.reloj * 1000;
  Fila(`web: ${nombre}: CPU en ${SEGUNDOS} s, renderizador + GPU`, `${ms.toFixed(0)} ms`,
    referencia, `${pagina.toPrecision(2)} %`, `< ${meta_pct} %`, pagina < meta_pct ? 'sí' : 'NO');
  Fila(`web: ${nombre}: detalle`, '-',
    `renderizador ${m.renderizador.toFixed(2)} %, GPU ${m.gpu.toFixed(2)} %, navegador ` +
    `${m.navegador.toFixed(2)} %, otros ${m.otros.toFixed(2)} %, hilo principal (CDP TaskDuration) ` +
    `${m.tareas.toFixed(2)} %`, '-', '-', '-');
}

const navegador = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
const Contexto = async () => {
  const contexto = await navegador.newContext({ viewport: kVentana });
  // The moment the page says it is ready, on its own clock (from the start
  // of the navigation).
  await contexto.addInitScript(() => {
    new MutationObserver((cambios, observador) => {
      if (document.body && document.body.dataset.listo === 'si') {
        window.__listo_ms = performance.now();
        observador.disconnect();
      }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-listo'] });
  });
  return contexto;
};
// Errors of the page's scripts void the measure.
const erroresPagina = [];
const Abrir = async (contexto) => {
  const pagina = await contexto.newPage();
  pagina.on('pageerror', (e) => erroresPagina.push(String(e)));
  await pagina.goto(URL_PAGINA);
  await pagina.waitForSelector('body[data-listo="si"]', { timeout: 60000 });
  return pagina;
};
const Listo = (pagina) => pagina.evaluate(() => window.__listo_ms);

try {
  // --- Loading ---------------------------------------------------------------
  // Cold: a fresh context, nothing cached. Warm: a second tab of the same
  // context, so from the browser's cache (python's server sends no
  // expiry: every file is revalidated and comes back as 304).
  Progreso(`cargando la página ${CARGAS} veces en frío y ${CARGAS} en caliente ...`);
  const frias = [], calientes = [];
  for (let k = 0; k < CARGAS; ++k) {
    const contexto = await Contexto();
    const primera = await Abrir(contexto);
    frias.push(await Listo(primera));
    await primera.close();
    const segunda = await Abrir(contexto);
    calientes.push(await Listo(segunda));
    await contexto.close();
  }
  const FilaCarga = (nombre, v) => Fila(`web: carga hasta body[data-listo=si], ${nombre}`,
    `${Mediana(v).toFixed(0)} ms`, `mediana de ${v.length}, de ${Math.min(...v).toFixed(0)} a ` +
    `${Math.max(...v).toFixed(0)} ms`, '-', '-', '-');
  FilaCarga('caché vacía', frias);
  FilaCarga('caché del navegador', calientes);

  // --- Sizes -----------------------------------------------------------------
  const wasm = readFileSync(path.join(PAGINA, 'maqueta_web.wasm'));
  Fila('web: maqueta_web.wasm', KiB(wasm.length), `con gzip -9: ${KiB(Gzip(wasm))}`, '-', '-', '-');
  let total = 0, comprimido = 0;
  for (const f of readdirSync(PAGINA)) {
    const ruta = path.join(PAGINA, f);
    if (!statSync(ruta).isFile()) continue;
    total += statSync(ruta).size;
    comprimido += Gzip(readFileSync(ruta));
  }
  Fila('web: la carpeta de la página', KiB(total), `con gzip -9, fichero a fichero: ${KiB(comprimido)}`,
    '-', '-', '-');

  // --- CPU ---------------------------------------------------------------------
  // The reference: the same browser with an empty page.
  Progreso(`midiendo la CPU de una página vacía (${SEGUNDOS} s) ...`);
  let contexto = await navegador.newContext({ viewport: kVentana });
  let pagina = await contexto.newPage();
  await pagina.goto('about:blank');
  let cdp = await contexto.newCDPSession(pagina);
  await cdp.send('Performance.enable');
  await pagina.waitForTimeout(2000);
  const vacia = await MedirCpu(cdp, SEGUNDOS);
  await contexto.close();
  const referencia_vacia = `página vacía: ${(vacia.renderizador + vacia.gpu).toFixed(2)} %`;

  Progreso(`midiendo la CPU de la página en reposo (${SEGUNDOS} s) ...`);
  contexto = await Contexto();
  pagina = await Abrir(contexto);
  cdp = await contexto.newCDPSession(pagina);
  await cdp.send('Performance.enable');
  await pagina.waitForSelector('body[data-reposo="si"]', { timeout: 30000 });
  await pagina.waitForTimeout(2000);
  const reposo = await MedirCpu(cdp, SEGUNDOS);
  if ((await pagina.getAttribute('body', 'data-reposo')) !== 'si') throw new Error('la página dejó el reposo');
  FilasCpu('en reposo', reposo, 0.5, referencia_vacia);

  // The whole work cycle on the simulated CQM1, MONITOR, at the page's
  // speed (Extrema), with its ladder drawn live below the rig.
  Progreso(`midiendo la CPU con ciclo_completo.txt en el CQM1 simulado (${SEGUNDOS} s) ...`);
  await pagina.fill('#Programa', readFileSync(process.env.CICLO, 'utf8'));
  await pagina.click('#Cargar');
  if ((await pagina.getAttribute('#Errores', 'data-estado')) !== 'cargado') {
    throw new Error('ciclo_completo.txt no se carga: ' + await pagina.textContent('#Errores'));
  }
  await pagina.click('#BotonSerie');
  // The rig and the top of the ladder in the window, as a student sees them.
  await pagina.evaluate(() => window.scrollTo(0, document.getElementById('Escalera').offsetTop - 560));
  await pagina.waitForTimeout(2000);
  // Where the cycle is: the rig's four actuators and the group bits.
  const Punto = () => pagina.evaluate(() => {
    const M = window.maqueta.M;
    const p = [0, 1, 2, 3].map((a) => M._maqueta_posicion(a));
    for (let k = 0; k < 16; ++k) p.push(M._maqueta_bit_plc(30, k));
    return p.join(',') + ',' + M._maqueta_bit_plc(31, 0) + M._maqueta_bit_plc(31, 1);
  });
  const antes = await Punto();
  const marcha = await MedirCpu(cdp, SEGUNDOS);
  if ((await Punto()) === antes) throw new Error('el ciclo no avanzó durante la medida');
  FilasCpu('ciclo_completo.txt con la escalera', marcha, 10, `${SEGUNDOS} s de un núcleo`);
  await contexto.close();

  // --- Grading -----------------------------------------------------------------
  // Every shipped practice with its solution and its typical wrong program,
  // as bench_historial's row does, on the grader built for the web, in a
  // page of the same browser; rounds until 3 s have passed. The CPU second
  // is the renderer's main thread's, where the grading runs.
  Progreso('corrigiendo las prácticas en la página ...');
  const carpeta = process.env.PRACTICAS;
  const casos = [];
  for (const ini of readdirSync(carpeta).filter((f) => f.endsWith('.ini')).sort()) {
    const base = path.join(carpeta, ini.slice(0, -4));
    for (const programa of [base + '.solucion.txt', base + '.mal.txt']) {
      casos.push([readFileSync(path.join(carpeta, ini), 'utf8'), readFileSync(programa, 'utf8')]);
    }
  }
  contexto = await Contexto();
  pagina = await Abrir(contexto);
  await pagina.addScriptTag({ path: process.env.CORRECTOR });
  const renderizadores = Procesos(process.pid).filter(({ tipo }) => tipo === 'renderer');
  const cpu_antes = renderizadores.map(({ pid }) => CpuHiloPrincipal(pid));
  const r = await pagina.evaluate(async (casos) => {
    const nucleo = await CrearCorrector();
    const bytes = (s) => {
      const b = new TextEncoder().encode(s);
      const p = nucleo._malloc(b.length + 1);
      nucleo.HEAPU8.set(b, p);
      return [p, b.length];
    };
    const leidos = casos.map(([practica, programa]) => [...bytes(practica), ...bytes(programa)]);
    let maqueta_ms = 0, rondas = 0;
    const inicio = performance.now();
    do {
      for (const [p, np, q, nq] of leidos) {
        const v = JSON.parse(nucleo.UTF8ToString(nucleo._CorregirPractica(p, np, q, nq)));
        if (v.practica !== undefined) throw new Error(v.practica);
        maqueta_ms += v.ms;
      }
      ++rondas;
    } while (performance.now() - inicio < 3000);
    return { maqueta_s: maqueta_ms / 1000, reloj_s: (performance.now() - inicio) / 1000, rondas };
  }, casos);
  // The page's renderer is the one whose main thread did the work.
  const cpu_s = Math.max(...renderizadores.map(({ pid }, k) => CpuHiloPrincipal(pid) - cpu_antes[k]));
  await contexto.close();
  const velocidad = r.maqueta_s / cpu_s;
  Fila(`web: corregir las prácticas de ejemplo, solución y error típico (${casos.length} programas, ` +
    `${r.rondas} rondas)`, `${velocidad.toFixed(0)} s de maqueta por s de CPU`,
    ESCRITORIO > 0 ? `escritorio: ${ESCRITORIO.toFixed(0)} s/s` : 'escritorio: sin medir',
    ESCRITORIO > 0 ? `${(velocidad / ESCRITORIO * 100).toPrecision(3)} %` : '-', '> 1000 s/s',
    velocidad > 1000 ? 'sí' : 'NO');
  if (erroresPagina.length) throw new Error('errores en la página: ' + erroresPagina.join('; '));
} finally {
  await navegador.close();
}
console.log(filas.join('\n'));
