// A practice in the page as on the desktop: its inputs on the operator
// panel while it is open (the student's paro works as the push button the
// practice presses), its solution tried live with them on the simulated
// CQM1, and the check's diagram whose cursors a click moves. web.sh passes:
//   PRACTICAS   examples/practicas
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { Esperar, Llamar, prueba } from './comun.mjs';

const carpeta = process.env.PRACTICAS;
const Bit = (pagina, palabra, bit) => Llamar(pagina, 'maqueta_bit_plc', palabra, bit);
const EsperarBit = (pagina, palabra, bit, valor, que) =>
  Esperar(pagina, async () => (await Bit(pagina, palabra, bit)) === valor, `${que}: ${palabra}.${bit} a ${valor}`);
// The panel's controls in its order (Mando1, Mando2...): their kinds and
// captions.
const Mandos = (pagina, f) => pagina.$$eval('#VentanaPanel .mando', (l, f) => l
  .sort((a, b) => Number(a.id.slice(5)) - Number(b.id.slice(5)))
  .map((e) => (f === 'tipo' ? e.dataset.tipo : e.nextSibling.textContent)), f);
const Tipos = (pagina) => Mandos(pagina, 'tipo');
const Rotulos = (pagina) => Mandos(pagina, 'rotulo');

// The shipped practice `ini` from the list.
async function Elegir(pagina, ini) {
  const k = await pagina.$$eval('#PracticasIncluidas option', (os, n) =>
    os.findIndex((o) => o.textContent.startsWith(n.replace(/\.ini$/, '') + ':')) - 1, ini);
  assert.ok(k >= 0, 'no está en la lista: ' + ini);
  await pagina.selectOption('#PracticasIncluidas', String(k));
  assert.equal(await pagina.getAttribute('#Practicas1', 'data-practica'), ini);
}

// A press of panel control `id` held for a moment, as a student does it.
async function Pulsar(pagina, id, palabra, bit, valor) {
  await pagina.hover('#' + id);
  await pagina.mouse.down();
  await EsperarBit(pagina, palabra, bit, valor, id + ' pulsado');
  await pagina.waitForTimeout(120);
  await pagina.mouse.up();
  await EsperarBit(pagina, palabra, bit, 1 - valor, id + ' suelto');
}

// What the cylinders do, as the detectors see it after every cycle of the
// page: "A+" when D1 comes on, "B+" D3, "A-" D0, "B-" D2; and the marks
// the test leaves ("paro").
const kLlegadas = ['A-', 'A+', 'B-', 'B+'];
async function Registrar(pagina) {
  await pagina.evaluate((llegadas) => {
    const { M, TrasCiclo } = window.maqueta;
    window.registro = [];
    let previo = [0, 1, 2, 3].map((k) => M._maqueta_bit_plc(0, k));
    TrasCiclo(() => {
      const ahora = [0, 1, 2, 3].map((k) => M._maqueta_bit_plc(0, k));
      ahora.forEach((v, k) => { if (v && !previo[k]) window.registro.push(llegadas[k]); });
      previo = ahora;
    });
  }, kLlegadas);
}
const Registro = (pagina) => pagina.evaluate(() => window.registro.slice());
const Marcar = (pagina, marca) => pagina.evaluate((m) => window.registro.push(m), marca);
const EsperarRegistro = (pagina, condicion, que) =>
  Esperar(pagina, async () => condicion(await Registro(pagina)), que, 30000);

prueba('práctica abierta: la solución de la 3 funciona con los pulsadores que la práctica pone en el panel', async ({ pagina, errores }) => {
  assert.equal((await Tipos(pagina))[1], 'pulsador-nc');
  await Elegir(pagina, '3-marcha-paro.ini');
  // «pulsa 010.00» and «pulsa 010.01»: both bits have the student's
  // controls, so none is added, and paro works as a push button (1 while
  // pressed) with its own name and key.
  await Esperar(pagina, async () => (await Tipos(pagina))[1] === 'pulsador', 'paro como pulsador');
  assert.deepEqual(await Tipos(pagina), ['pulsador', 'pulsador', 'seta', 'selector', ...Array(6).fill('piloto')]);
  assert.deepEqual((await Rotulos(pagina)).slice(0, 2), ['marcha (F5)', 'paro (F6)']);

  await pagina.fill('#Programa', readFileSync(join(carpeta, '3-marcha-paro.solucion.txt'), 'utf8'));
  await pagina.click('#Cargar');
  assert.equal(await pagina.getAttribute('#Errores', 'data-estado'), 'cargado');
  await pagina.click('#BotonSerie');
  await Esperar(pagina, async () => (await pagina.textContent('#Label11')) === '0100.00', 'modo PLC');
  // Slow, so that the presses come where the test means them.
  await pagina.selectOption('#General1', '4');
  // At rest: paro open, A- and B-, and nothing starts without marcha.
  await EsperarBit(pagina, 0, 0, 1, 'A- en reposo');
  await EsperarBit(pagina, 0, 2, 1, 'B- en reposo');
  await Registrar(pagina);
  assert.equal(await Bit(pagina, 10, 1), 0, 'el paro de la práctica da 0 sin pulsar');
  await pagina.waitForTimeout(600);
  assert.deepEqual(await Registro(pagina), [], 'sin marcha no se mueve nada');

  // Marcha: A+ B+ A- B- and again, on and on.
  const ciclo = ['A+', 'B+', 'A-', 'B-'];
  await Pulsar(pagina, 'Mando1', 10, 0, 1);
  await EsperarRegistro(pagina, (r) => r.length >= 5, 'el segundo ciclo');
  // Paro in the middle of the second cycle: it ends, and no other starts.
  await Marcar(pagina, 'paro');
  await Pulsar(pagina, 'Mando2', 10, 1, 1);
  assert.equal(await Bit(pagina, 200, 15), 0, 'el paro quita la marcha');
  await EsperarRegistro(pagina, (r) => r.at(-1) === 'B-' && r.indexOf('paro') < r.length - 1, 'el fin del ciclo');
  await pagina.waitForTimeout(2500);
  const r = await Registro(pagina);
  const paro = r.indexOf('paro');
  const hechos = r.filter((e) => e !== 'paro');
  assert.deepEqual(hechos, [...ciclo, ...ciclo], 'dos ciclos enteros, el segundo acabado tras el paro: ' + r);
  assert.ok(paro > 4 && paro < 8, 'el paro llega con el segundo ciclo en marcha: ' + r);
  for (let s = 0; s < 4; ++s) assert.equal(await Bit(pagina, 100, s), 0, `tras el paro, S${s} apagada`);
  // Marcha again starts again.
  await Pulsar(pagina, 'Mando1', 10, 0, 1);
  await EsperarRegistro(pagina, (x) => x.length > r.length && x[r.length] === 'A+', 'otra marcha, A+');

  // Closed, the practice's controls go: paro is normally closed again,
  // and gives the program 1 at rest.
  await pagina.click('#CerrarPractica');
  await Esperar(pagina, async () => (await Tipos(pagina))[1] === 'pulsador-nc', 'paro normalmente cerrado');
  assert.equal(await pagina.isVisible('#Practica'), false);
  await EsperarBit(pagina, 10, 1, 1, 'paro cerrado en reposo');
  assert.deepEqual(errores, []);
});

prueba('práctica abierta: sus bits que el panel no tiene aparecen en él mientras está abierta', async ({ pagina, errores }) => {
  const practica = '[practica]\ntitulo = Propia\n[estimulos]\n1 s = pulsa 010.05\n2 s = enciende 010.06\n' +
    '3 s = apaga 010.06\n[comprobar]\ntiempo = 5 s\nsecuencia = A+\n';
  await pagina.setInputFiles('#AbrirPractica1', { name: 'propia.ini', mimeType: 'text/plain', buffer: Buffer.from(practica) });
  await Esperar(pagina, async () => (await Tipos(pagina)).length === 12, 'los mandos de la práctica');
  assert.deepEqual((await Tipos(pagina)).slice(10), ['pulsador', 'selector']);
  assert.deepEqual((await Rotulos(pagina)).slice(10), ['010.05', '010.06']);
  // With the inputs, not among the lamps; no key, and the paro untouched.
  assert.equal(await pagina.$eval('#Mando11', (e) => e.closest('fieldset').id), 'Pulsadores');
  assert.equal((await Tipos(pagina))[1], 'pulsador-nc');
  // «Configurar…» edits the student's own ten, and keeps only those.
  await pagina.click('#Configurar');
  assert.equal(await pagina.$$eval('#Tabla tbody tr', (f) => f.length), 10);
  await pagina.click('#AceptarPanel');
  assert.doesNotMatch(await pagina.evaluate(() => localStorage.getItem('maqueta.panel')), /010\.05/);
  assert.equal((await Tipos(pagina)).length, 12);
  // Live, the practice's push button gives its bit while held.
  await pagina.fill('#Programa', 'LD 010.05\nOUT 100.10\nEND(01)\n');
  await pagina.click('#Cargar');
  await pagina.click('#BotonSerie');
  await Esperar(pagina, async () => (await pagina.textContent('#Label11')) === '0100.00', 'modo PLC');
  await Pulsar(pagina, 'Mando11', 10, 5, 1);

  // The browser opens the practice again at the start, with its controls.
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  await Esperar(pagina, async () => (await Tipos(pagina)).length === 12, 'los mandos, tras recargar');
  await pagina.click('#CerrarPractica');
  await Esperar(pagina, async () => (await Tipos(pagina)).length === 10, 'sin los mandos de la práctica');
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  assert.equal(await pagina.isVisible('#Practica'), false);
  assert.equal((await Tipos(pagina)).length, 10);
  assert.deepEqual(errores, []);
});

prueba('práctica abierta: un clic en el diagrama de la comprobación mueve el cursor y la lectura da su tiempo', async ({ pagina, errores }) => {
  await Elegir(pagina, '3-marcha-paro.ini');
  await pagina.fill('#Programa', readFileSync(join(carpeta, '3-marcha-paro.solucion.txt'), 'utf8'));
  await pagina.click('#Cargar');
  await pagina.click('#BotonComprobar');
  await pagina.waitForSelector('#Comprobacion:not([hidden])', { timeout: 30000 });
  const d = await pagina.evaluate(() => window.maqueta.veredicto.diagrama);
  // The whole run in view: its 820 columns of time less 60 for the last
  // mark's text.
  assert.equal(d.msPorPixel, Math.max(0.5, (d.hasta - d.desde) / 760));
  const Columna = (ms) => 72 + Math.floor((ms - d.desde) / d.msPorPixel);
  const Tiempo = (x) => d.desde + Math.round((x - 72) * d.msPorPixel);
  const Segundos = (ms) => `${Math.floor(ms / 1000)},${String(ms % 1000).padStart(3, '0')} s`;
  const Clic = async (x, boton) => {
    const caja = await pagina.$eval('#Lienzo', (c) => ({ ancho: c.getBoundingClientRect().width, w: c.width }));
    await pagina.click('#Lienzo', { button: boton, position: { x: (x + 0.5) * caja.ancho / caja.w, y: 3 } });
  };

  // Cursor 1 on S0's first edge, A+ after marcha at 1 s: a click on its
  // column lands on it, the nearest change to the time under the mouse
  // (nothing changes before it, and A moves only a cycle later).
  const s0 = d.pistas[0].cambios.find(([, v]) => v === 1)[0];
  assert.ok(s0 >= 1000 && s0 < 1200, 'S0 sube tras la marcha: ' + s0);
  await Clic(Columna(s0), 'left');
  // Cursor 2 with the right button in the rest after the last move, far
  // from any change: the time under the mouse itself.
  const ultimo = Math.max(...d.pistas.flatMap((p) => p.cambios.map(([ms]) => ms)),
    ...d.actuadores.flatMap((a) => a.puntos.map(([ms]) => ms)).filter((ms) => ms < d.fin));
  const quieto = Math.round((ultimo + d.fin) / 2);
  assert.ok(d.fin - ultimo > 1000, `reposo al final: ${ultimo} a ${d.fin}`);
  const x2 = Columna(quieto);
  const c2 = Tiempo(x2);
  await Clic(x2, 'right');
  const lectura = `Cursor 1: ${Segundos(s0)}   Cursor 2: ${Segundos(c2)}   Δ ${Segundos(c2 - s0)}`;
  await Esperar(pagina, async () => (await pagina.textContent('#Lectura')) === lectura, 'la lectura: ' + lectura);
  assert.deepEqual(await pagina.evaluate(() => window.maqueta.veredicto.diagrama.cursores), [s0, c2]);
  // Drawn there: cursor 1 yellow, cursor 2 magenta, above the tracks.
  const Pixel = (x) => pagina.$eval('#Lienzo', (c, x) => [...c.getContext('2d').getImageData(x, 2, 1, 1).data].slice(0, 3), x);
  assert.deepEqual(await Pixel(Columna(s0)), [255, 255, 0]);
  assert.deepEqual(await Pixel(x2), [255, 0, 255]);
  // In the names' margin a click moves nothing.
  await Clic(30, 'left');
  await pagina.waitForTimeout(100);
  assert.equal(await pagina.textContent('#Lectura'), lectura);
  assert.deepEqual(errores, []);
});
