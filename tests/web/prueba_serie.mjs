// A real PLC from the page: maqueta-plc on a pseudo-terminal, reached
// through a stand-in navigator.serial whose port's streams carry the bytes
// to the pty (puente_serie.py), so the page's Web Serial code and the Host
// Link client above it run as with a USB adapter.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { prueba, Posicion, ColorDe, Esperar, kRojo } from './comun.mjs';

// A at 0 (D1, IR 000.01) sends it out (S1, IR 100.01).
const kPrograma = 'LD 000.01\nOUT 100.01\nEND(01)\n';

// maqueta-plc with the program, its control lines and its pty.
export async function Emulador() {
  const carpeta = mkdtempSync(join(tmpdir(), 'serie-'));
  const programa = join(carpeta, 'programa.txt');
  writeFileSync(programa, kPrograma);
  const proceso = spawn(process.env.MAQUETA_PLC, ['--programa', programa, '--modo', 'monitor'],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  let salida = '';
  proceso.stdout.on('data', (d) => { salida += d; });
  const limite = Date.now() + 20000;
  while (!/esclavo: (\S+)/.test(salida)) {
    if (Date.now() > limite) throw new Error('maqueta-plc no arranca: ' + salida);
    await new Promise((r) => setTimeout(r, 20));
  }
  const esclavo = salida.match(/esclavo: (\S+)/)[1];
  // One control line and its answer (the emulator answers each line at once).
  const Orden = async (linea) => {
    const antes = salida.length;
    proceso.stdin.write(linea + '\n');
    const fin = Date.now() + 10000;
    while (salida.length === antes || !salida.endsWith('\n')) {
      if (Date.now() > fin) throw new Error('maqueta-plc no contesta a ' + linea);
      await new Promise((r) => setTimeout(r, 20));
    }
    return salida.slice(antes);
  };
  return { esclavo, Orden, Terminar: () => proceso.kill() };
}

// The stand-in port on the page, its bytes through the bridge to `esclavo`.
export async function PuertoDePrueba(pagina, esclavo) {
  const puente = spawn('python3', [new URL('puente_serie.py', import.meta.url).pathname, esclavo],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  let escritos = '';
  await pagina.exposeFunction('__serieEscribir', (bytes) => {
    escritos += Buffer.from(bytes).toString('latin1');
    puente.stdin.write(Buffer.from(bytes));
  });
  puente.stdout.on('data', (datos) => {
    pagina.evaluate((b) => window.__serieRecibir && window.__serieRecibir(b), [...datos]).catch(() => {});
  });
  await pagina.evaluate(() => {
    const puerto = {
      readable: null,
      writable: null,
      async open(opciones) {
        window.__serieOpciones = opciones;
        this.readable = new ReadableStream({
          start: (c) => {
            window.__serieRecibir = (b) => c.enqueue(new Uint8Array(b));
            // The adapter pulled out: the stream fails and the port has none.
            window.__serieArrancar = () => { c.error(new DOMException('perdido', 'NetworkError')); this.readable = null; };
          },
        });
        this.writable = new WritableStream({ write: (trozo) => window.__serieEscribir(Array.from(trozo)) });
      },
      async close() {
        this.readable = null;
        this.writable = null;
        window.__serieRecibir = null;
        window.__serieCerrado = true;
      },
      getInfo: () => ({}),
    };
    Object.defineProperty(navigator, 'serial', {
      configurable: true,
      value: { requestPort: async () => puerto, getPorts: async () => [puerto], addEventListener() {} },
    });
  });
  // The frames the page sent, without their FCS and "*" (unit, header and
  // data), in order.
  const Tramas = () => escritos.split('\r').filter((t) => t !== '').map((t) => (t.startsWith('@00') ? t.slice(0, -3) : t));
  return { Tramas, Cerrar: () => puente.kill() };
}

const Aviso = (pagina) => pagina.textContent('#Aviso');

prueba('un autómata real por Web Serial mueve la maqueta y lee sus detectores', async ({ pagina, errores }) => {
  const plc = await Emulador();
  const puerto = await PuertoDePrueba(pagina, plc.esclavo);
  try {
    // A back to 0 by hand first: only the PLC can send it out again.
    await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 160, 'A en 160');
    await pagina.click('#SpeedButton1');
    await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 0, 'A en 0');
    await pagina.click('#ConectarAutomata');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === 'Conectado', 'conectado');
    assert.deepEqual(await pagina.evaluate(() => window.__serieOpciones),
      { baudRate: 9600, dataBits: 7, parity: 'even', stopBits: 2, flowControl: 'none' });
    // The desktop's connection, frame by frame: the wake-up, MONITOR, the
    // model, the test, every detector as a forced bit of IR 000 (A at 0: D0
    // off, D1 on), then the reads of the outputs.
    const tramas = puerto.Tramas();
    assert.deepEqual(tramas.slice(0, 4), ['@**', '@00SC02', '@00MM', '@00TS0000123456789abcdef']);
    const detectores = tramas.slice(4, 12);
    assert.deepEqual(detectores.slice(0, 2).map((t) => t.slice(3, 5)), ['KR', 'KS']);
    assert.ok(detectores.every((t) => /^@00K[SR]/.test(t)), detectores.join(' '));
    assert.deepEqual(detectores.map((t) => t.slice(5, 13)), Array(8).fill('CIO 0000'));
    assert.deepEqual(detectores.map((t) => t.slice(-2)), ['00', '01', '02', '03', '04', '05', '06', '07']);
    assert.equal(tramas[12], '@00RR01000001');
    assert.equal(await pagina.textContent('#Label21'), 'Modelo: CQM1/CPM1');
    assert.equal(await pagina.textContent('#Label31'), 'Estado: comunicación correcta');
    // The window's start captions read «Entradas PLC» too: the output
    // captions tell the PLC's from them.
    await Esperar(pagina, async () => (await pagina.textContent('#Label11')) === '0100.00', 'rótulos del PLC');
    assert.equal(await pagina.textContent('#Label9'), 'Entradas PLC');
    // The PLC's program sends A out; its D0 reaches IR 000.00 of the PLC.
    await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 160, 'A en 160 por el autómata');
    assert.equal(await ColorDe(pagina, 'Label12'), kRojo);
    await Esperar(pagina, async () => /^0000 \S*[13579bdfBDF]\s*$/.test(await plc.Orden('get 0000')), 'D0 en IR 000.00');
    // The detectors went as forced bits of IR 000.
    assert.doesNotMatch(await plc.Orden('estado'), /forzados: ninguno/);
    // Manual mode closes the link, cancelling the forced detectors (KC).
    await pagina.click('#BotonManual');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === '', 'desconectado');
    assert.equal(await Aviso(pagina), 'Autómata desconectado.');
    assert.ok(await pagina.evaluate(() => window.__serieCerrado));
    assert.match(await plc.Orden('estado'), /forzados: ninguno/);
    assert.equal(puerto.Tramas().filter((t) => t.startsWith('@00KC')).length, 1);
    assert.deepEqual(errores, []);
  } finally {
    puerto.Cerrar();
    plc.Terminar();
  }
});

prueba('un autómata que no contesta da «no contesta» sin parar la página', async ({ pagina, errores }) => {
  const plc = await Emulador();
  const puerto = await PuertoDePrueba(pagina, plc.esclavo);
  try {
    await plc.Orden('falla silencio');
    // A second per reply character: the connection then waits well over a
    // second for the PLC.
    await pagina.selectOption('#SerieEspera', '1000');
    await pagina.click('#ConectarAutomata');
    // The page answers while the client waits for the PLC: a blocked page
    // would answer only once the connection had ended.
    assert.equal(await pagina.textContent('#EstadoAutomata'), 'Conectando…');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === '', 'fin de la conexión');
    assert.match(await Aviso(pagina), /^No existe Conexión — Conecta primero — Puerto elegido en el navegador, 9600 baudios 7E2: el autómata no contestó en 1000 ms; .*\.$/);
    assert.equal(await pagina.getAttribute('#BotonManual', 'aria-pressed'), 'true');
    // Connected, then silent: the exchange's time-out, and manual mode.
    await plc.Orden('ok');
    await pagina.click('#ConectarAutomata');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === 'Conectado', 'conectado');
    await plc.Orden('falla silencio');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === '', 'fin del intercambio');
    assert.equal(await Aviso(pagina), 'El PLC no contesta. La maqueta vuelve al modo manual.');
    assert.equal(await pagina.getAttribute('#BotonManual', 'aria-pressed'), 'true');
    await Esperar(pagina, async () => (await pagina.textContent('#Label9')) === 'Detectores', 'rótulos manuales');
    assert.deepEqual(errores, []);
  } finally {
    puerto.Cerrar();
    plc.Terminar();
  }
});

prueba('un adaptador que se desconecta deja la maqueta en manual con su mensaje', async ({ pagina, errores }) => {
  const plc = await Emulador();
  const puerto = await PuertoDePrueba(pagina, plc.esclavo);
  try {
    await pagina.click('#ConectarAutomata');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === 'Conectado', 'conectado');
    await pagina.evaluate(() => window.__serieArrancar());
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === '', 'fin del intercambio');
    assert.equal(await Aviso(pagina),
      'Se perdió la conexión con el puerto serie (¿se desconectó el adaptador?). La maqueta vuelve al modo manual.');
    assert.equal(await pagina.getAttribute('#BotonManual', 'aria-pressed'), 'true');
    assert.ok(await pagina.evaluate(() => window.__serieCerrado));
    assert.deepEqual(errores, []);
  } finally {
    puerto.Cerrar();
    plc.Terminar();
  }
});

prueba('sin Web Serial, el mensaje en español', async ({ pagina, errores }) => {
  await pagina.evaluate(() => { delete Navigator.prototype.serial; delete navigator.serial; });
  await pagina.click('#ConectarAutomata');
  assert.equal(await Aviso(pagina),
    'Este navegador no puede usar el puerto serie: abre la página con Chromium, Chrome o Edge.');
  assert.deepEqual(errores, []);
});
