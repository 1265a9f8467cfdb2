// What the page does to stay cheap while the PLC runs must not change what
// it shows: the clock repaints only the ladder's rungs whose flow changed,
// and the result is the picture a whole repaint draws.
import { readFileSync } from 'node:fs';
import assert from 'node:assert/strict';
import { prueba, Llamar, Esperar } from './comun.mjs';

prueba('la escalera repintada a trozos es la escalera entera', async ({ pagina, errores }) => {
  // The whole work cycle: a long ladder whose rungs change at different times.
  await pagina.fill('#Programa', readFileSync(new URL('../../examples/plc/ciclo_completo.txt', import.meta.url), 'utf8'));
  await pagina.click('#Cargar');
  assert.equal(await pagina.getAttribute('#Errores', 'data-estado'), 'cargado');
  const Pixeles = () => pagina.$eval('#Escalera', (c) => Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data).join(','));
  const inicial = await Pixeles();
  await pagina.click('#BotonSerie');
  // Until the hand has gone to place 10 and the cycle is in group 2.
  await Esperar(pagina, async () => (await Llamar(pagina, 'maqueta_bit_plc', 30, 1)) === 1, 'grupo 2');
  // PROGRAM turns the outputs off and keeps the work bits: some rungs
  // change, others stay. Then three repaints of the clock at least.
  await pagina.check('#ModoProgram');
  await pagina.waitForTimeout(800);
  const [aTrozos, entera] = await pagina.evaluate(() => {
    const c = document.getElementById('Escalera');
    const g = c.getContext('2d');
    const antes = Array.from(g.getImageData(0, 0, c.width, c.height).data).join(',');
    window.maqueta.PintarEscalera();
    return [antes, Array.from(g.getImageData(0, 0, c.width, c.height).data).join(',')];
  });
  assert.notEqual(aTrozos, inicial, 'el esquema no se ha repintado');
  assert.ok(aTrozos === entera, 'el esquema repintado a trozos difiere del repintado entero');
  assert.deepEqual(errores, []);
});
