// The page's «Valores iniciales…» against the window's: the window puts
// every setting back to those of a first run (the sound off, the clicks on
// the picture on, the valve buttons shown, the operator panel's controls
// F5 to F8 and six lamps, the PLC line's settings), and so must the page,
// also after a reload.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { prueba, Esperar, Llamar, Posicion } from './comun.mjs';
import { Emulador, PuertoDePrueba } from './prueba_serie.mjs';

const Marcado = (pagina, id) => pagina.isChecked('#' + id);

prueba('«Valores iniciales…» vuelve también el sonido, el click en pantalla, la vista y el panel a los de partida', async ({ pagina, errores }) => {
  pagina.on('dialog', (d) => d.accept());
  await pagina.check('#Sonido2');
  await pagina.uncheck('#Clickenpantalla1');
  await pagina.check('#Informacin1');
  await pagina.selectOption('#SerieVelocidad', '0');  // 2400
  await pagina.selectOption('#SerieEspera', '1000');
  // A panel of one control of the student's own.
  await pagina.evaluate(() => {
    const { M } = window.maqueta;
    M.ccall('maqueta_configurar_panel', 'string', ['string'], ['pulsador\t010.04\tF9\tmio']);
    localStorage.setItem('maqueta.panel', M.UTF8ToString(M._maqueta_panel()));
  });
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  assert.equal(await Marcado(pagina, 'Sonido2'), true);
  assert.equal(await pagina.locator('#Mando2').count(), 0, 'one control of its own');

  await pagina.click('#Maqueta1 > summary');
  await pagina.click('#ValoresIniciales1');
  const Comprobar = async (cuando) => {
    assert.equal(await Marcado(pagina, 'Sonido2'), false, cuando + ': sonido');
    assert.equal(await Marcado(pagina, 'Clickenpantalla1'), true, cuando + ': click en pantalla');
    assert.equal(await Marcado(pagina, 'Electrovalvulas1'), true, cuando + ': electroválvulas');
    assert.equal(await pagina.isHidden('#Panel1'), false, cuando + ': los botones de las válvulas');
    // The PLC line as the window's form has it: 9600 baud, 7E2, 200 ms.
    const linea = await Promise.all(['SerieVelocidad', 'SerieParidad', 'SerieBits', 'SerieStop', 'SerieEspera']
      .map((id) => pagina.inputValue('#' + id)));
    assert.deepEqual(linea, ['1', '1', '7', '2', '200'], cuando + ': la línea');
    assert.equal(await pagina.evaluate(() => window.maqueta.M._maqueta_sonido_activo()), 0, cuando);
    // The window's first panel: marcha, paro, emergencia, selector and six lamps.
    assert.equal(await pagina.locator('[id^="Mando"]').count(), 10, cuando + ': el panel de partida');
    assert.match(await pagina.textContent('#Pulsadores'), /marcha \(F5\)/, cuando);
  };
  await Comprobar('en el acto');
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  await Comprobar('al volver a abrir');
  assert.deepEqual(errores, []);
});

// The window's Host Link client forces the detectors into IR 000 whatever
// mode the program window put the CQM1 in, and a CQM1 takes forced bits in
// PROGRAM: a detector that changed while the program was stopped is in IR
// 000 as soon as MONITOR starts it again. The same in the page.
prueba('en PROGRAM los detectores siguen llegando a IR 000, y MONITOR arranca con los de la maqueta', async ({ pagina, errores }) => {
  await pagina.fill('#Programa', readFileSync(new URL('marcha_paro.txt', import.meta.url), 'utf8'));
  await pagina.click('#Cargar');
  await pagina.click('#BotonSerie');
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 0, 'A en 0 (paro)');
  // Slow enough for the switch to PROGRAM to come during the stroke.
  await Llamar(pagina, 'maqueta_velocidad', 1);
  // Marcha: A sets off toward 160; PROGRAM stops the program on the way,
  // and A's valve keeps it going there.
  await Llamar(pagina, 'maqueta_accionar_mando', 0, 1);
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) > 0, 'A sale');
  await Llamar(pagina, 'maqueta_accionar_mando', 0, 0);
  await pagina.check('#ModoProgram');
  assert.ok((await Posicion(pagina, 0)) < 160, 'A still on its way');
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 160, 'A en 160 en PROGRAM');
  await Esperar(pagina, async () => (await Llamar(pagina, 'maqueta_detector', 0)) === 1, 'D0');
  const [d0, d1] = await pagina.evaluate(() => {
    const { M } = window.maqueta;
    M._maqueta_modo_plc(1);
    return [M._maqueta_bit_plc(0, 0), M._maqueta_bit_plc(0, 1)];
  });
  assert.deepEqual([d0, d1], [1, 0], 'IR 000 holds the rig\'s D0 and D1 when MONITOR starts');
  assert.deepEqual(errores, []);
});

// The window's panel works with whatever PLC is on the line: its inputs go
// to it as forced bits (all of them as the link opens: the normally closed
// paro and emergencia read 1 from the first scan) and its lamps light from
// the output word read from it. So with a real PLC over Web Serial.
prueba('con un autómata real por Web Serial, el panel le fuerza sus bits y los pilotos siguen sus salidas', async ({ pagina, errores }) => {
  const plc = await Emulador();
  const puerto = await PuertoDePrueba(pagina, plc.esclavo);
  const Palabra10 = async () => (await plc.Orden('get 0010')).trim().split(/\s+/).pop();
  try {
    await pagina.click('#ConectarAutomata');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === 'Conectado', 'conectado');
    await Esperar(pagina, async () => (await Palabra10()) === '0006', 'paro y emergencia a 1');
    await Llamar(pagina, 'maqueta_accionar_mando', 0, 1);
    await Esperar(pagina, async () => (await Palabra10()) === '0007', 'marcha a 1');
    await Llamar(pagina, 'maqueta_accionar_mando', 0, 0);
    await Esperar(pagina, async () => (await Palabra10()) === '0006', 'marcha a 0');
    assert.ok(puerto.Tramas().includes('@00KSCIO 001000'), 'marcha as a forced bit');
    // Piloto 1 is IR 100.10 of the PLC's output word.
    await plc.Orden('set 0100 0400');
    await Esperar(pagina, async () => (await pagina.getAttribute('#Mando5', 'data-encendido')) === 'si', 'piloto 1');
    await pagina.click('#BotonManual');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === '', 'desconectado');
    assert.deepEqual(errores, []);
  } finally {
    puerto.Cerrar();
    plc.Terminar();
  }
});

// The window runs no demo tick while the PLC connects: the demo, running
// from before, holds still and goes on when the steps end (a failed
// connection leaves manual mode, so it goes on). So with a real PLC.
prueba('mientras el autómata real se conecta, la demo se queda quieta y sigue al acabar', async ({ pagina, errores }) => {
  const plc = await Emulador();
  const puerto = await PuertoDePrueba(pagina, plc.esclavo);
  const Foto = () => pagina.evaluate(() => {
    const { M } = window.maqueta;
    return JSON.stringify([[0, 1, 2, 3].map((n) => M._maqueta_posicion(n)),
      Array.from({ length: 10 }, (_, n) => M._maqueta_salida(n))]);
  });
  try {
    await plc.Orden('falla silencio');
    // A second per reply character: the steps last well over two seconds.
    await pagina.selectOption('#SerieEspera', '1000');
    await pagina.click('#Demo1');
    const inicio = await Foto();
    await Esperar(pagina, async () => (await Foto()) !== inicio, 'la demo anda');
    await pagina.click('#ConectarAutomata');
    // A stroke at this speed takes two cycles: the step under way ends.
    await new Promise((r) => setTimeout(r, 400));
    const quieta = await Foto();
    // The rig as it stands, again and again, until the steps end.
    const fotos = [];
    while ((await pagina.textContent('#EstadoAutomata')) === 'Conectando…') {
      fotos.push(await Foto());
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(fotos.length >= 3, `${fotos.length} views while connecting`);
    assert.deepEqual(fotos, Array(fotos.length).fill(quieta), 'no demo step while connecting');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === '', 'fin de la conexión');
    await Esperar(pagina, async () => (await Foto()) !== quieta, 'la demo sigue');
    // Connected, PLC mode stops the demo; back in manual mode the page
    // rests with no clock at all, the demo's neither.
    await plc.Orden('ok');
    await pagina.click('#ConectarAutomata');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === 'Conectado', 'conectado');
    assert.equal(await pagina.evaluate(() => window.maqueta.M._maqueta_demo_en_marcha()), 0);
    await pagina.click('#BotonManual');
    await Esperar(pagina, async () => (await pagina.textContent('#EstadoAutomata')) === '', 'desconectado');
    await pagina.waitForSelector('body[data-reposo="si"]', { timeout: 20000 });
    const ciclos = await pagina.evaluate(async () => {
      const { M } = window.maqueta;
      const ciclo = M._maqueta_ciclo;
      let n = 0;
      M._maqueta_ciclo = (ahora) => { n += 1; return ciclo(ahora); };
      await new Promise((r) => setTimeout(r, 1000));
      M._maqueta_ciclo = ciclo;
      return n;
    });
    assert.equal(ciclos, 0, 'no cycle at rest');
    assert.deepEqual(errores, []);
  } finally {
    puerto.Cerrar();
    plc.Terminar();
  }
});
