// The operator panel, the forcing by hand from the live ladder and the
// table of words, in the page.
import assert from 'node:assert/strict';
import { Esperar, Llamar, prueba } from './comun.mjs';

const Bit = (pagina, palabra, bit) => Llamar(pagina, 'maqueta_bit_plc', palabra, bit);
const EsperarBit = (pagina, palabra, bit, valor, que) =>
  Esperar(pagina, async () => (await Bit(pagina, palabra, bit)) === valor, `${que}: ${palabra}.${bit} a ${valor}`);

// Loads a program and lets the simulated CQM1 drive the rig, in MONITOR.
async function Ejecutar(pagina, programa) {
  await pagina.fill('#Programa', programa);
  await pagina.click('#Cargar');
  assert.equal(await pagina.$$eval('#Errores li', (l) => l.length), 0);
  await pagina.click('#BotonSerie');
  await Esperar(pagina, async () => (await pagina.textContent('#Label11')) === '0100.00', 'modo PLC');
}

// A right click on the ladder's contact (f 0 or 1) or coil (f 2..5) of
// `rotulo`: found in the layout the core gives, at a point the page's own
// hit test gives back.
async function MenuDe(pagina, rotulo, bobina = false) {
  const punto = await pagina.evaluate(([r, b]) => {
    const { M, ElementoEn } = window.maqueta;
    const elementos = JSON.parse(M.UTF8ToString(M._maqueta_escalera())).redes.flatMap((red) => red.elementos);
    const i = elementos.findIndex((e) => e.rotulo === r && (b ? e.f >= 2 && e.f <= 5 : e.f <= 1));
    const c = document.getElementById('Escalera');
    for (let y = 0; y < c.height; y += 4) {
      for (let x = 0; x < c.width; x += 4) if (i >= 0 && ElementoEn(x, y) === i) return { x: x + 20, y: y + 10 };
    }
    return null;
  }, [rotulo, bobina]);
  assert.ok(punto, 'no está en el esquema: ' + rotulo);
  await pagina.click('#Escalera', { button: 'right', position: punto });
  await pagina.waitForSelector('#MenuForzar:not([hidden])');
  assert.equal(await pagina.textContent('#MenuForzar .seccion'), rotulo);
}

prueba('panel de mando: pulsador NC, seta que se enclava, selector, un piloto y una tecla', async ({ pagina, errores }) => {
  // The desktop's default set, its kinds and captions.
  const tipos = await pagina.$$eval('#VentanaPanel .mando', (l) => l.map((e) => [e.id, e.dataset.tipo]));
  assert.deepEqual(tipos, [['Mando1', 'pulsador'], ['Mando2', 'pulsador-nc'], ['Mando3', 'seta'], ['Mando4', 'selector'],
    ...[5, 6, 7, 8, 9, 10].map((n) => ['Mando' + n, 'piloto'])]);
  assert.deepEqual(await pagina.$$eval('#VentanaPanel .rotulo', (l) => l.slice(0, 5).map((e) => e.textContent)),
    ['marcha (F5)', 'paro (F6)', 'emergencia (F7)', 'selector (F8)', 'piloto 1']);
  // The selector lights piloto 1 through the program.
  await Ejecutar(pagina, 'LD 010.03\nOUT 100.10\nEND(01)\n');
  // At rest: marcha open, paro and the mushroom closed, the selector at 0.
  await EsperarBit(pagina, 10, 1, 1, 'paro en reposo');
  assert.deepEqual([await Bit(pagina, 10, 0), await Bit(pagina, 10, 2), await Bit(pagina, 10, 3)], [0, 1, 0]);
  assert.equal(await pagina.getAttribute('#Mando5', 'data-encendido'), 'no');

  // The paro, normally closed: 0 only while held.
  await pagina.hover('#Mando2');
  await pagina.mouse.down();
  await EsperarBit(pagina, 10, 1, 0, 'paro pulsado');
  await pagina.mouse.up();
  await EsperarBit(pagina, 10, 1, 1, 'paro suelto');
  // The mushroom latches: pushed in, 0 after the release, until pulled out.
  await pagina.click('#Mando3');
  await EsperarBit(pagina, 10, 2, 0, 'seta pulsada');
  await pagina.waitForTimeout(200);
  assert.equal(await Bit(pagina, 10, 2), 0);
  assert.equal(await pagina.getAttribute('#Mando3', 'aria-pressed'), 'true');
  await pagina.click('#Mando3');
  await EsperarBit(pagina, 10, 2, 1, 'seta soltada');
  // The selector stays in position 1, and the program lights the lamp.
  await pagina.click('#Mando4');
  await EsperarBit(pagina, 10, 3, 1, 'selector en 1');
  await EsperarBit(pagina, 100, 10, 1, 'salida del piloto');
  await Esperar(pagina, async () => (await pagina.getAttribute('#Mando5', 'data-encendido')) === 'si', 'piloto 1 encendido');
  assert.equal(await pagina.getAttribute('#Mando6', 'data-encendido'), 'no');
  await pagina.click('#Mando4');
  await EsperarBit(pagina, 10, 3, 0, 'selector en 0');
  await Esperar(pagina, async () => (await pagina.getAttribute('#Mando5', 'data-encendido')) === 'no', 'piloto 1 apagado');
  // F5 is the marcha while held; a letter typed in the editor presses nothing.
  await pagina.keyboard.down('F5');
  await EsperarBit(pagina, 10, 0, 1, 'F5 pulsada');
  await pagina.keyboard.up('F5');
  await EsperarBit(pagina, 10, 0, 0, 'F5 suelta');
  assert.deepEqual(errores, []);
});

prueba('forzar un contacto cambia lo que hace el programa, y «Quitar forzado» lo devuelve', async ({ pagina, errores }) => {
  // At start A runs out to 160, where D0 (000.00) lights; the program has
  // no output for the rig, so it stays there.
  await Ejecutar(pagina, 'LD 010.00\nOUT 200.00\nLD 000.00\nOUT 200.01\nEND(01)\n');
  await EsperarBit(pagina, 200, 1, 1, 'D0 llega al programa');
  // The marcha forced to 1: the program runs as if held, and the panel's
  // release leaves it forced.
  await MenuDe(pagina, '010.00');
  assert.equal(await pagina.isDisabled('#QuitarForzado'), true);
  await pagina.click('#ForzarA1');
  await EsperarBit(pagina, 200, 0, 1, 'forzado a 1');
  await pagina.click('#Mando1');
  await pagina.waitForTimeout(200);
  assert.equal(await Bit(pagina, 200, 0), 1);
  // The ladder marks it forced (the flow's 8) and draws the mark.
  const Estado = (r) => pagina.evaluate((rot) => {
    const { M } = window.maqueta;
    const el = JSON.parse(M.UTF8ToString(M._maqueta_escalera())).redes.flatMap((red) => red.elementos);
    return parseInt(M.UTF8ToString(M._maqueta_flujo()).split('|')[0][el.findIndex((e) => e.rotulo === rot)], 32);
  }, r);
  // The student's forcing (16 with 8) is drawn red; D0's bit, which the
  // rig writes as a forced bit, is the simulator's: grey.
  assert.equal((await Estado('010.00')) & 24, 24);
  assert.equal((await Estado('000.00')) & 24, 8);
  await Esperar(pagina, () => pagina.$eval('#Escalera', (c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] === 0x96 && d[i + 1] === 0x96 && d[i + 2] === 0x96) return true;
    return false;
  }), 'la F gris del simulador');
  await Esperar(pagina, () => pagina.$eval('#Escalera', (c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] === 0xd2 && d[i + 1] === 0 && d[i + 2] === 0) return true;
    return false;
  }), 'la F de forzado');
  // The detector's bit forced to 0: the rig's detector leaves it so.
  await MenuDe(pagina, '000.00');
  await pagina.click('#ForzarA0');
  await EsperarBit(pagina, 200, 1, 0, 'D0 forzado a 0');
  await pagina.waitForTimeout(300);
  assert.equal(await Bit(pagina, 200, 1), 0);
  assert.equal(await Llamar(pagina, 'maqueta_detector', 0), 1);
  // Taken off: the marcha reads as the panel has it, D0 as the rig.
  await MenuDe(pagina, '010.00');
  assert.equal(await pagina.isDisabled('#QuitarForzado'), false);
  await pagina.click('#QuitarForzado');
  await EsperarBit(pagina, 200, 0, 0, 'marcha sin forzar');
  assert.equal(await Bit(pagina, 200, 1), 0, 'D0 sigue forzado a mano');
  assert.equal((await Estado('010.00')) & 24, 8, 'el panel fuerza su bit, como en el escritorio');
  await MenuDe(pagina, '000.00');
  await pagina.click('#QuitarForzado');
  await EsperarBit(pagina, 200, 1, 1, 'D0 vuelve');
  // A coil's bit forces too; in RUN the PLC refuses, in Spanish.
  await pagina.check('#ModoRun');
  await MenuDe(pagina, '200.00', true);
  await pagina.click('#ForzarA1');
  assert.match(await pagina.textContent('#Aviso'), /^En RUN el autómata no deja forzar bits: pásalo a MONITOR/);
  assert.equal(await Bit(pagina, 200, 0), 0);
  assert.deepEqual(errores, []);
});

prueba('la tabla de palabras muestra sus valores y «Cambiar valor…» escribe una', async ({ pagina, errores }) => {
  await Ejecutar(pagina, 'LD 010.04\nOUT 200.02\nLD TIM 000\nOUT 200.03\nLD 000.07\nTIM 000 #0050\nEND(01)\n');
  const Filas = () => pagina.$$eval('#Palabras tbody tr', (l) => l.map((f) => [...f.cells].map((c) => c.textContent)));
  await Esperar(pagina, async () => (await Filas()).some((f) => f[0] === '010' && f[2].includes('forzados')), 'la fila de 010');
  const filas = await Filas();
  assert.deepEqual(filas.map((f) => f.slice(0, 2)),
    [['000', 'entradas'], ['010', 'entradas'], ['200', 'trabajo'], ['TIM 000', 'temporizador, consigna #0050']]);
  // 010 as the panel has it: 010.01 and 010.02 (closed) on, 000.00..03 forced.
  assert.equal(filas[1][2], '0000 0000 0000 0110   #0006   forzados 0000 0000 0000 1111');

  const CambiarValor = async (fila, valor) => {
    await pagina.click(`#Palabras tbody tr:nth-child(${fila}) td`, { button: 'right' });
    await pagina.click('#CambiarValor');
    await pagina.fill('#NuevoValor', valor);
    await pagina.click('#AceptarValor');
  };
  // Not a value: refused, nothing written.
  await CambiarValor(2, '#12G4');
  await Esperar(pagina, async () => (await pagina.textContent('#Aviso')) ===
    '«#12G4» no es un valor: escribe hasta cuatro cifras hexadecimales, por ejemplo #00FF.', 'el rechazo');
  assert.equal(await Bit(pagina, 200, 2), 0);
  // #0010 sets 010.04; the panel's forced bits keep their state.
  await CambiarValor(2, '#0010');
  await EsperarBit(pagina, 200, 2, 1, 'el programa lee 010.04');
  await Esperar(pagina, async () => (await Filas())[1][2].startsWith('0000 0000 0001 0110   #0016'), 'el valor nuevo en la tabla');
  // A timer's row is not an IR word.
  await pagina.click('#Palabras tbody tr:nth-child(4) td', { button: 'right' });
  assert.equal(await pagina.isDisabled('#CambiarValor'), true);
  assert.equal(await pagina.textContent('#CambiarValor'), 'Cambiar valor… (solo palabras IR)');
  assert.deepEqual(errores, []);
});

prueba('«Configurar…» cambia nombres y bits, rechaza un bit que no lo es y queda tras recargar', async ({ pagina, errores }) => {
  const Celda = (fila, columna) => `#Tabla tbody tr:nth-child(${fila}) td:nth-child(${columna}) input`;
  await pagina.click('#Configurar');
  assert.equal(await pagina.$$eval('#Tabla tbody tr', (l) => l.length), 10);
  assert.equal(await pagina.inputValue('#Tabla tbody tr:nth-child(2) select'), 'pulsador-nc');
  await pagina.fill(Celda(1, 2), '10.x');
  await pagina.click('#AceptarPanel');
  assert.equal(await pagina.textContent('#ErrorPanel'), 'Fila 1: «10.x» no es un bit; escribe el canal y el bit, por ejemplo 010.00.');
  await pagina.fill(Celda(1, 2), '010.05');
  await pagina.fill(Celda(1, 3), 'F9');
  await pagina.fill(Celda(1, 4), 'arranque');
  await pagina.selectOption('#Tabla tbody tr:nth-child(2) select', 'pulsador');
  await pagina.click('#AceptarPanel');
  assert.equal(await pagina.textContent('#ErrorPanel'), '');
  assert.equal(await pagina.textContent('#Mando1 + .rotulo'), 'arranque (F9)');
  assert.equal(await pagina.evaluate(() => localStorage.getItem('maqueta.panel')).then((t) => t.split(' | ').slice(0, 2).join(' | ')),
    'pulsador 010.05 F9 arranque | pulsador 010.01 F6 paro');

  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  assert.equal(await pagina.textContent('#Mando1 + .rotulo'), 'arranque (F9)');
  assert.equal(await pagina.getAttribute('#Mando2', 'data-tipo'), 'pulsador');
  // Rewired: its key presses 010.05 now, and the paro is open at rest.
  await Ejecutar(pagina, 'LD 010.05\nOUT 200.00\nEND(01)\n');
  await EsperarBit(pagina, 10, 1, 0, 'paro abierto');
  await pagina.keyboard.down('F9');
  await EsperarBit(pagina, 200, 0, 1, 'F9 en 010.05');
  await pagina.keyboard.up('F9');
  await EsperarBit(pagina, 200, 0, 0, 'F9 suelta');
  assert.equal(await Bit(pagina, 10, 0), 0);
  assert.deepEqual(errores, []);
});
