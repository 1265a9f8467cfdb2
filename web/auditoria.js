// The window's "Ver" choice between the valve buttons and the status box:
// "Electrovalvulas" shows the buttons (Panel1), "Información" the status box
// (Panel3) in their place, never both; the choice is kept in the browser.
// Hidden buttons still follow the outputs, so they show the valves as they
// stand when they come back.
'use strict';

(window.maquetaPartes = window.maquetaPartes || []).push(({ Guardar, Leido }) => {
  const $ = (id) => document.getElementById(id);
  const ver = document.createElement('span');
  ver.id = 'Ver1';
  ver.innerHTML = 'Ver: <label><input type="radio" name="ver" id="Electrovalvulas1"> Electrovalvulas</label>' +
    ' <label><input type="radio" name="ver" id="Informacin1"> Información</label>';
  $('Menu').insertBefore(ver, $('Aviso'));
  const Mostrar = (electrovalvulas) => {
    $('Panel1').hidden = !electrovalvulas;
    $('Panel3').hidden = electrovalvulas;
    $('Electrovalvulas1').checked = electrovalvulas;
    $('Informacin1').checked = !electrovalvulas;
  };
  for (const [id, electrovalvulas] of [['Electrovalvulas1', true], ['Informacin1', false]]) {
    $(id).addEventListener('change', () => {
      Mostrar(electrovalvulas);
      Guardar('electrovalvulas', electrovalvulas ? 'si' : 'no');
    });
  }
  Mostrar(Leido('electrovalvulas') !== 'no');
});
