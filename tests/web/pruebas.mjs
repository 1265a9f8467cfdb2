// The page in a real browser: Debian's chromium, headless, driven by
// playwright-core. Run by `bash scripts/web.sh --pruebas`, which builds the
// page, serves it, makes the desktop renderer's pictures and passes:
//   URL_PAGINA   the page on localhost
//   REFERENCIAS  the folder of the desktop's pictures (N_ZOOM.rgba)
//   ESTADOS      the rig states they were drawn from
//   CAPTURA      where to leave a screenshot of the page
//   FILTRO       optional: only the tests whose name contains it
// The tests are in the prueba_*.mjs files beside this one.
import { readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { Abrir, Esperar, Posicion, pruebas } from './comun.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

for (const fichero of readdirSync(new URL('.', import.meta.url)).filter((f) => /^prueba_.*\.mjs$/.test(f)).sort()) {
  await import(new URL(fichero, import.meta.url));
}

const navegador = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});

const inicio = Date.now();
let fallos = 0;
const elegidas = pruebas.filter(({ nombre }) => !process.env.FILTRO || nombre.includes(process.env.FILTRO));
for (const { nombre, f } of elegidas) {
  const contexto = await navegador.newContext({ viewport: { width: 1000, height: 900 }, acceptDownloads: true });
  const t = Date.now();
  try {
    await f(await Abrir(contexto));
    console.log(`ok      ${nombre} (${Date.now() - t} ms)`);
  } catch (error) {
    ++fallos;
    console.log(`FALLO   ${nombre}: ${error.message}`);
  }
  await contexto.close();
}
// A picture of the page with the simulated CQM1 running the start/stop
// program, for a person to look at.
if (process.env.CAPTURA) {
  const contexto = await navegador.newContext({ viewport: { width: 1000, height: 900 } });
  const { pagina } = await Abrir(contexto);
  await pagina.click('#Cargar');
  await pagina.click('#BotonSerie');
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 0, 'A en 0');
  await pagina.selectOption('#General1', '4');
  await pagina.hover('#Mando1');  // marcha
  await pagina.mouse.down();
  await pagina.waitForTimeout(200);
  await pagina.mouse.up();
  // A on its way out.
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) >= 80, 'A en camino');
  await pagina.screenshot({ path: process.env.CAPTURA, fullPage: true });
  await contexto.close();
}
await navegador.close();
console.log(`${elegidas.length - fallos} de ${elegidas.length} pruebas bien en ${Date.now() - inicio} ms`);
process.exit(fallos ? 1 : 0);
