// The page against the window: the start captions, the mode buttons'
// captions and what leaving the PLC does to the rig, the "Comunicación:"
// button, and the "Ver" choice between the valve buttons and the status box.
import { readFileSync } from 'node:fs';
import assert from 'node:assert/strict';
import { prueba, Llamar, Posicion, ColorDe, Esperar, kAmarillo, kLuz3D } from './comun.mjs';

const Texto = (pagina, id) => pagina.textContent('#' + id);
const Salidas = (pagina) => pagina.evaluate(() => Array.from({ length: 10 }, (_, n) => window.maqueta.M._maqueta_salida(n)));

prueba('arranca con los rótulos del diseño de la ventana, y BotonManual pone los del modo manual', async ({ pagina, errores }) => {
  // Until a mode is chosen, the captions the window's form has.
  const inicio = { Label9: 'Entradas PLC', Label24: '(De Detectores)', Label1: 'Entrada 0', Label8: 'Entrada 7',
    Label20: 'Salidas PLC :', Label23: '(A electrovalvulas)', Label11: 'Salida 0', Label10: 'Salida 9',
    Label21: 'Modelo: ', Label31: 'Estado: ', SpeedButton7: '       ', Label22: 'Comunicación:',
    Label25: 'A-', Label26: 'B-', Label27: 'C+', Label28: 'D+' };
  // A whole stroke, many cycles: the captions stay.
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 160, 'A en 160');
  for (const [id, texto] of Object.entries(inicio)) assert.equal(await Texto(pagina, id), texto, id);
  assert.equal(await pagina.isDisabled('#SpeedButton7'), true);
  assert.equal(await pagina.getAttribute('#BotonSerie', 'title'), 'Conecta PC  <--->  PLC (serie)');
  assert.equal(await pagina.getAttribute('#BotonManual', 'title'), 'Manual (sin conexión)');

  await pagina.click('#BotonManual');
  const manual = { Label9: 'Detectores', Label24: '(Magneticos)', Label1: 'Entrada 0', Label20: 'señales Control',
    Label23: '(Electroválvulas)', Label11: 'Salida 0', Label21: 'Modelo: Simulador', Label31: 'Estado: Manual',
    SpeedButton7: 'Nula    ' };
  await Esperar(pagina, async () => (await Texto(pagina, 'Label9')) === 'Detectores', 'rótulos manuales');
  for (const [id, texto] of Object.entries(manual)) assert.equal(await Texto(pagina, id), texto, id);
  assert.equal(await pagina.isDisabled('#SpeedButton7'), true);
  assert.deepEqual(errores, []);
});

prueba('el CQM1 simulado se presenta como en la ventana, y al volver a manual la maqueta va al lugar 1', async ({ pagina, errores }) => {
  await pagina.fill('#Programa', readFileSync(new URL('marcha_paro.txt', import.meta.url), 'utf8'));
  await pagina.click('#Cargar');
  await pagina.click('#BotonSerie');
  await Esperar(pagina, async () => (await Texto(pagina, 'Label21')) === 'Modelo: CQM1/CPM1', 'modelo');
  assert.equal(await Texto(pagina, 'Label31'), 'Estado: comunicación correcta');
  assert.equal(await Texto(pagina, 'SpeedButton7'), 'CQM1 sim  ');
  assert.equal(await pagina.isDisabled('#SpeedButton7'), false);
  assert.equal(await pagina.isDisabled('#Demo1'), true);
  // Stopped, the program brings A back to 0 (S0 on, S1 off).
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 0, 'A en 0 (paro)');
  assert.deepEqual((await Salidas(pagina)).slice(0, 2), [1, 0]);

  // Leaving the PLC puts the valves as at the start (place 1): S1, S3, S4
  // and S6 on, the others of the four valves off; the hand keeps its own.
  await pagina.click('#BotonManual');
  assert.deepEqual((await Salidas(pagina)).slice(0, 8), [0, 1, 0, 1, 1, 0, 1, 0]);
  assert.equal(await Texto(pagina, 'Label21'), 'Modelo: Simulador');
  assert.equal(await Texto(pagina, 'Label31'), 'Estado: Manual');
  assert.equal(await Texto(pagina, 'SpeedButton7'), 'Nula    ');
  assert.equal(await pagina.isDisabled('#SpeedButton7'), true);
  assert.equal(await pagina.isDisabled('#Demo1'), false);
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 160, 'A en 160 (lugar 1)');
  // The output captions are refreshed in yellow from the outputs, and the
  // valve labels name the valves as they stand.
  const colores = [];
  for (const n of [11, 12, 13, 14, 15, 16, 17, 18]) colores.push(await ColorDe(pagina, 'Label' + n));
  assert.deepEqual(colores, [kLuz3D, kAmarillo, kLuz3D, kAmarillo, kAmarillo, kLuz3D, kAmarillo, kLuz3D]);
  assert.equal(await Texto(pagina, 'Label25'), 'A-');
  assert.equal(await Llamar(pagina, 'maqueta_en_modo_cqm1'), 0);
  assert.deepEqual(errores, []);
});

prueba('Ver: Electrovalvulas o Información, nunca los dos, y se recuerda', async ({ pagina, errores }) => {
  assert.equal(await pagina.isVisible('#Panel1'), true);
  assert.equal(await pagina.isVisible('#Panel3'), false);
  // The PLC's mode does not show the status box by itself.
  await pagina.click('#Cargar');
  await pagina.click('#BotonSerie');
  await Esperar(pagina, async () => (await Texto(pagina, 'Label21')) === 'Modelo: CQM1/CPM1', 'modelo');
  assert.equal(await pagina.isVisible('#Panel3'), false);
  await pagina.check('#Informacin1');
  assert.equal(await pagina.isVisible('#Panel1'), false);
  assert.equal(await pagina.isVisible('#Panel3'), true);
  assert.equal(await pagina.isChecked('#Electrovalvulas1'), false);
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  assert.equal(await pagina.isVisible('#Panel1'), false);
  assert.equal(await pagina.isVisible('#Panel3'), true);
  await pagina.check('#Electrovalvulas1');
  assert.equal(await pagina.isVisible('#Panel1'), true);
  assert.equal(await pagina.isVisible('#Panel3'), false);
  assert.deepEqual(errores, []);
});

prueba('Click en pantalla: sin marcar, un clic en el dibujo no hace nada; marcado, vuelve a mandar', async ({ pagina, errores }) => {
  assert.equal(await pagina.isChecked('#Clickenpantalla1'), true);
  // (490, 260) of the picture is the hand's open-or-close box.
  await pagina.uncheck('#Clickenpantalla1');
  await pagina.click('#Pantalla', { position: { x: 490, y: 260 } });
  assert.equal(await Llamar(pagina, 'maqueta_salida', 8), 0);
  assert.equal(await pagina.getAttribute('#Pantalla', 'title'), null);
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  assert.equal(await pagina.isChecked('#Clickenpantalla1'), false);
  await pagina.click('#Pantalla', { position: { x: 490, y: 260 } });
  assert.equal(await Llamar(pagina, 'maqueta_salida', 8), 0);
  await pagina.check('#Clickenpantalla1');
  assert.equal(await pagina.getAttribute('#Pantalla', 'title'), 'Haz click sobre la Pantalla para desplazar');
  await pagina.click('#Pantalla', { position: { x: 490, y: 260 } });
  assert.equal(await Llamar(pagina, 'maqueta_salida', 8), 1);
  assert.equal(await pagina.textContent('#General1 option[value="1"]'), 'Muy Baja');
  assert.deepEqual(errores, []);
});

prueba('sin programa el CQM1 simulado no se conecta: lo dice, y la maqueta y la demo siguen en manual', async ({ pagina, errores }) => {
  await pagina.click('#Demo1');
  await pagina.click('#BotonSerie');
  assert.match(await Texto(pagina, 'Aviso'), /^Falta el programa del CQM1 simulado/);
  assert.equal(await Llamar(pagina, 'maqueta_en_modo_cqm1'), 0);
  assert.equal(await pagina.getAttribute('#BotonManual', 'aria-pressed'), 'true');
  // As the window after the refusal: the port's caption, the captions of
  // the mode in force.
  assert.equal(await Texto(pagina, 'SpeedButton7'), 'CQM1 sim  ');
  await Esperar(pagina, async () => (await Texto(pagina, 'Label9')) === 'Detectores', 'rótulos manuales');
  // The demo goes on: its steps keep changing the outputs.
  assert.equal(await Llamar(pagina, 'maqueta_demo_en_marcha'), 1);
  const antes = await Salidas(pagina);
  await Esperar(pagina, async () => JSON.stringify(await Salidas(pagina)) !== JSON.stringify(antes), 'la demo sigue');
  await pagina.click('#Cargar');
  await pagina.click('#BotonSerie');
  assert.equal(await Llamar(pagina, 'maqueta_en_modo_cqm1'), 1);
  assert.equal(await Llamar(pagina, 'maqueta_demo_en_marcha'), 0);
  assert.deepEqual(errores, []);
});

prueba('la caja de estado ocupa el sitio de los botones y su pizarra pinta la barra lima y la roja', async ({ pagina, errores }) => {
  await pagina.check('#Informacin1');
  const caja = await pagina.$eval('#Panel3', (p) => { const r = p.getBoundingClientRect(); return [r.width, r.height]; });
  assert.deepEqual(caja, [272, 45]);
  // A valve click makes cycles run: the board's bars are painted.
  await pagina.click('#BotonManual');
  await Esperar(pagina, () => pagina.$eval('#Pizarra', (c) => {
    const g = c.getContext('2d');
    const lima = g.getImageData(50, 16, 1, 1).data, rojo = g.getImageData(50, 33, 1, 1).data;
    return lima[0] === 0 && lima[1] === 255 && rojo[0] === 255 && rojo[1] === 0;
  }), 'barras de la pizarra');
  assert.deepEqual(errores, []);
});

prueba('Sonido: sin marcar no pita; marcado, pita cuando cambia un detector', async ({ pagina, errores }) => {
  assert.equal(await pagina.isChecked('#Sonido2'), false);
  await Esperar(pagina, async () => (await Posicion(pagina, 0)) === 160, 'A en 160');
  assert.equal(await pagina.evaluate(() => window.maquetaPitidos || 0), 0);
  await pagina.check('#Sonido2');
  await pagina.click('#SpeedButton1');
  await Esperar(pagina, async () => (await pagina.evaluate(() => window.maquetaPitidos || 0)) > 0, 'pitido');
  assert.deepEqual(errores, []);
});
