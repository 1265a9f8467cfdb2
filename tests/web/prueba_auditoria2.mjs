// The page's «Valores iniciales…» against the window's: the window puts
// every setting back to those of a first run (the sound off, the clicks on
// the picture on, the valve buttons shown, the operator panel's controls
// F5 to F8 and six lamps), and so must the page, also after a reload.
import assert from 'node:assert/strict';
import { prueba, Esperar } from './comun.mjs';

const Marcado = (pagina, id) => pagina.isChecked('#' + id);

prueba('«Valores iniciales…» vuelve también el sonido, el click en pantalla, la vista y el panel a los de partida', async ({ pagina, errores }) => {
  pagina.on('dialog', (d) => d.accept());
  await pagina.check('#Sonido2');
  await pagina.uncheck('#Clickenpantalla1');
  await pagina.check('#Informacin1');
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
