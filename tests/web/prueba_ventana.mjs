// The window's part of the page: loading, manual mode, the zoom and the
// demo, settings and files, the drawing against the desktop's, and the
// simulated CQM1 with the panel's start and stop.
import { readFileSync } from 'node:fs';
import assert from 'node:assert/strict';
import { prueba, CompararDibujo, Llamar, Posicion, ColorDe, Esperar, kLima, kRojo, kAmarillo, kLuz3D } from './comun.mjs';

prueba('la página carga con la ventana', async ({ pagina, errores }) => {
  const ids = ['Pantalla', 'BotonManual', 'BotonSerie', 'SpeedButton11'];
  for (let k = 1; k <= 5; ++k) ids.push('SpeedButton' + k);
  for (let k = 1; k <= 8; ++k) ids.push('Shape' + k);
  for (let k = 10; k <= 21; ++k) ids.push('Label' + k);
  for (const id of ids) assert.ok(await pagina.$('#' + id), 'falta #' + id);
  assert.deepEqual(await pagina.$eval('#Pantalla', (c) => [c.width, c.height]), [520, 380]);
  assert.equal(await pagina.textContent('#Label11'), 'Salida 0');
  assert.equal(await pagina.textContent('#Label10'), 'Salida 9');
  assert.equal(await pagina.textContent('#Label1'), 'Entrada 0');
  assert.equal(await pagina.textContent('#Label9'), 'Entradas PLC');
  assert.equal(await pagina.textContent('#Label20'), 'Salidas PLC :');
  // The start outputs S1, S3, S4, S6 in yellow.
  const colores = [];
  for (const n of [11, 12, 13, 14, 15, 16, 17, 18, 19, 10]) colores.push(await ColorDe(pagina, 'Label' + n));
  assert.deepEqual(colores, [kLuz3D, kAmarillo, kLuz3D, kAmarillo, kAmarillo, kLuz3D, kAmarillo, kLuz3D, kLuz3D, kLuz3D]);
  // Not all white: the rig is drawn.
  const blancos = await pagina.$eval('#Pantalla', (c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) n += d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255;
    return n;
  });
  assert.ok(blancos < 520 * 380 * 0.95, 'la escena está en blanco');
  assert.deepEqual(errores, []);
});

prueba('SpeedButton1 mueve A como en la ventana, y el reloj duerme en reposo', async ({ pagina, errores }) => {
  // At start S1 is on: A runs out to 160, where D0 lights.
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 160, 'A en 160');
  await Esperar(pagina, async () => (await ColorDe(pagina, 'Shape1')) === kLima, 'D0 encendido');
  await pagina.waitForSelector('body[data-reposo="si"]', { timeout: 20000 });
  assert.equal(await pagina.getAttribute('#SpeedButton1', 'aria-pressed'), 'false');
  await pagina.click('#SpeedButton1');
  // S0 on, S1 off: the button is down and A runs back to 0.
  assert.equal(await Llamar(pagina, 'maqueta_salida', 0), 1);
  assert.equal(await Llamar(pagina, 'maqueta_salida', 1), 0);
  await Esperar(pagina, async () => (await pagina.getAttribute('#SpeedButton1', 'aria-pressed')) === 'true', 'botón abajo');
  assert.equal(await ColorDe(pagina, 'Label11'), kAmarillo);
  assert.equal(await ColorDe(pagina, 'Label12'), kLuz3D);
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 0, 'A en 0');
  await Esperar(pagina, async () => (await ColorDe(pagina, 'Shape2')) === kLima, 'D1 encendido');
  assert.equal(await ColorDe(pagina, 'Shape1'), kLuz3D);
  await pagina.waitForSelector('body[data-reposo="si"]', { timeout: 20000 });
  assert.deepEqual(errores, []);
});

prueba('a 200 % un clic en el dibujo cuenta en sus píxeles; la demo anda y para', async ({ pagina, errores }) => {
  await pagina.selectOption('#Ampliacion', '200');
  assert.deepEqual(await pagina.$eval('#Pantalla', (c) => [c.width, c.height]), [1040, 760]);
  // (490, 260) of the picture is the hand's open-or-close box: S8 toggles.
  assert.equal(await Llamar(pagina, 'maqueta_salida', 8), 0);
  await pagina.click('#Pantalla', { position: { x: 980, y: 520 } });
  assert.equal(await Llamar(pagina, 'maqueta_salida', 8), 1);
  await Esperar(pagina, async () => (await pagina.getAttribute('#SpeedButton5', 'aria-pressed')) === 'true', 'SpeedButton5 abajo');
  // (155, 100), on a bound of the upper row, selects no place.
  const antes = await pagina.evaluate(() => Array.from({ length: 10 }, (_, n) => window.maqueta.M._maqueta_salida(n)));
  await pagina.click('#Pantalla', { position: { x: 310, y: 200 } });
  assert.deepEqual(await pagina.evaluate(() => Array.from({ length: 10 }, (_, n) => window.maqueta.M._maqueta_salida(n))), antes);

  await pagina.waitForSelector('body[data-reposo="si"]', { timeout: 20000 });
  const quieta = [];
  for (let a = 0; a < 4; ++a) quieta.push(await Posicion(pagina, a));
  await pagina.click('#Demo1');
  assert.equal(await pagina.getAttribute('#Demo1', 'aria-pressed'), 'true');
  await Esperar(pagina, async () => {
    for (let a = 0; a < 4; ++a) if ((await Posicion(pagina, a)) !== quieta[a]) return true;
    return false;
  }, 'la demo mueve la maqueta');
  await pagina.click('#Demo1');
  assert.equal(await Llamar(pagina, 'maqueta_demo_en_marcha'), 0);
  await pagina.waitForSelector('body[data-reposo="si"]', { timeout: 20000 });
  assert.deepEqual(errores, []);
});

prueba('los ajustes quedan en el navegador; los programas se abren y se guardan en ficheros', async ({ pagina, errores }) => {
  await pagina.selectOption('#Ampliacion', '150');
  await pagina.selectOption('#General1', '20');
  await pagina.fill('#Programa', 'LD 000.00\nOUT 100.01\nEND(01)\n');
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  assert.equal(await pagina.inputValue('#Ampliacion'), '150');
  assert.equal(await pagina.inputValue('#General1'), '20');
  assert.deepEqual(await pagina.$eval('#Pantalla', (c) => [c.width, c.height]), [780, 570]);
  assert.equal(await pagina.inputValue('#Programa'), 'LD 000.00\nOUT 100.01\nEND(01)\n');

  const texto = readFileSync(new URL('marcha_paro.txt', import.meta.url), 'utf8');
  await pagina.setInputFiles('#AbrirPrograma', { name: 'marcha_paro.txt', mimeType: 'text/plain', buffer: Buffer.from(texto) });
  await Esperar(pagina, async () => (await pagina.inputValue('#Programa')) === texto, 'programa abierto');
  const [descarga] = await Promise.all([pagina.waitForEvent('download'), pagina.click('#GuardarPrograma')]);
  assert.equal(descarga.suggestedFilename(), 'marcha_paro.txt');
  const guardado = readFileSync(await descarga.path(), 'utf8');
  assert.equal(guardado, texto);
  assert.deepEqual(errores, []);
});

prueba('el dibujo es el de la ventana, píxel a píxel, a 100, 150 y 200 %', async ({ pagina }) => {
  const estados = readFileSync(process.env.ESTADOS, 'utf8').split('\n').filter((l) => l && l[0] !== '#');
  assert.ok(estados.length >= 3);
  for (const [n, linea] of estados.entries()) {
    for (const porcentaje of [100, 150, 200]) {
      const referencia = readFileSync(`${process.env.REFERENCIAS}/${n}_${porcentaje}.rgba`);
      const resultado = await CompararDibujo(pagina, linea, porcentaje, referencia);
      assert.ok(resultado, 'estado no válido: ' + linea);
      const { ancho, alto, distintos } = resultado;
      assert.equal(ancho, 520 * porcentaje / 100);
      assert.equal(alto, 380 * porcentaje / 100);
      assert.equal(distintos, 0, `estado ${n} a ${porcentaje} %: ${distintos} bytes distintos`);
    }
  }
});

prueba('un programa de marcha y paro mueve la maqueta desde el panel de mando', async ({ pagina, errores }) => {
  // A program with an error is not loaded; the error names its line.
  await pagina.fill('#Programa', 'LD 000.00\nOUT 100.01\nXYZ 1\nEND(01)\n');
  await pagina.click('#Cargar');
  const lista = await pagina.$$eval('#Errores li', (l) => l.map((e) => e.textContent));
  assert.ok(lista.length >= 1 && lista.every((e) => /línea/.test(e)), lista.join(' | '));
  assert.ok(lista.some((e) => e.startsWith('línea 3')), lista.join(' | '));
  assert.equal(await Llamar(pagina, 'maqueta_tiene_programa'), 0);

  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 160, 'A en 160 (manual)');
  await pagina.fill('#Programa', readFileSync(new URL('marcha_paro.txt', import.meta.url), 'utf8'));
  await pagina.click('#Cargar');
  assert.deepEqual(await pagina.$$eval('#Errores li', (l) => l.length), 0);
  await pagina.click('#BotonSerie');
  assert.equal(await pagina.getAttribute('#BotonSerie', 'aria-pressed'), 'true');
  await Esperar(pagina, async () => (await pagina.textContent('#Label11')) === '0100.00', 'rótulos del PLC');
  assert.equal(await pagina.textContent('#Label9'), 'Entradas PLC');
  // Stopped: the PLC brings A back to 0, and the detector reaches IR 000.
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 0, 'A en 0 (paro)');
  await Esperar(pagina, async () => (await Llamar(pagina, 'maqueta_bit_plc', 0, 1)) === 1, 'D1 en 000.01');
  assert.equal(await Llamar(pagina, 'maqueta_bit_plc', 200, 0), 0);
  // Marcha: a press of the panel's button starts it, A goes out. The
  // panel's first two controls are marcha (010.00) and paro (010.01, NC).
  const Pulsar = async (id) => {
    await pagina.hover('#' + id);
    await pagina.mouse.down();
    await Esperar(pagina, async () => (await Llamar(pagina, 'maqueta_bit_plc', 10, id === 'Mando1' ? 0 : 1)) === (id === 'Mando1' ? 1 : 0), 'bit del pulsador');
    await pagina.waitForTimeout(200);
    await pagina.mouse.up();
  };
  // At a medium speed A takes eight cycles for its stroke: its coil's
  // caption is seen red on the way.
  await pagina.selectOption('#General1', '20');
  await Pulsar('Mando1');
  await Esperar(pagina, async () => (await Llamar(pagina, 'maqueta_bit_plc', 200, 0)) === 1, 'en marcha');
  await Esperar(pagina, async () => (await ColorDe(pagina, 'Label12')) === kRojo, 'S1 en rojo');
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 160, 'A en 160 (marcha)');
  // The live ladder: the coil of 200.00 is ON, and power is drawn green.
  const Bobina200 = () => pagina.evaluate(() => {
    const { M } = window.maqueta;
    const redes = JSON.parse(M.UTF8ToString(M._maqueta_escalera())).redes;
    const elementos = redes.flatMap((r) => r.elementos);
    const i = elementos.findIndex((e) => e.f === 2 && e.rotulo === '200.00');
    return i < 0 ? -1 : parseInt(M.UTF8ToString(M._maqueta_flujo()).split('|')[0][i], 32);
  });
  assert.equal((await Bobina200()) & 5, 5);
  await Esperar(pagina, () => pagina.$eval('#Escalera', (c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] === 0 && d[i + 1] === 0xa0 && d[i + 2] === 0) return true;
    return false;
  }), 'corriente en el esquema');
  await Esperar(pagina, async () => (await ColorDe(pagina, 'Shape1')) === kLima, 'D0 encendido');
  // The paro is normally closed: released, the program stays running.
  assert.equal(await Llamar(pagina, 'maqueta_bit_plc', 10, 1), 1);
  assert.equal(await Llamar(pagina, 'maqueta_bit_plc', 200, 0), 1);
  await Pulsar('Mando2');
  await Esperar(pagina, async () => (await Llamar(pagina, 'maqueta_bit_plc', 200, 0)) === 0, 'parado');
  assert.equal((await Bobina200()) & 4, 0);
  await Esperar(pagina, async () => (await ColorDe(pagina, 'Label11')) === kRojo, 'S0 en rojo');
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 0, 'A en 0 (paro)');
  // PROGRAM stops the program and turns its outputs off.
  await pagina.check('#ModoProgram');
  await Esperar(pagina, async () => (await Llamar(pagina, 'maqueta_bit_plc', 100, 0)) === 0, 'salidas apagadas');
  await pagina.click('#BotonManual');
  await Esperar(pagina, async () => (await pagina.textContent('#Label9')) === 'Detectores', 'rótulos manuales');
  assert.deepEqual(errores, []);
});

