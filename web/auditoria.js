// Two of the window's menu choices, kept in the browser, the clicks on the
// picture and the view of the valve buttons.
//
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

// "Posición → Click en pantalla": while clear, a click on the picture does
// nothing, and the picture loses its arrow cursor and its hint.
(window.maquetaPartes = window.maquetaPartes || []).push(({ M, Guardar, Leido }) => {
  const $ = (id) => document.getElementById(id);
  const posicion = document.createElement('span');
  posicion.id = 'Posicin1';
  posicion.innerHTML = 'Posición: <label><input type="checkbox" id="Clickenpantalla1"> Click en pantalla</label>';
  $('Menu').insertBefore(posicion, $('Ver1') || $('Aviso'));
  const pantalla = $('Pantalla');
  const pista = pantalla.title;
  const Poner = (activo) => {
    $('Clickenpantalla1').checked = activo;
    M._maqueta_click_en_pantalla(activo ? 1 : 0);
    pantalla.style.cursor = activo ? '' : 'default';
    // The hint comes back only if "Ayuda en pantalla" (where the page has it) is ticked.
    const ayuda = $('Ayudaenpantalla1');
    pantalla.title = activo && (!ayuda || ayuda.checked) ? pista : '';
  };
  $('Clickenpantalla1').addEventListener('change', (evento) => {
    Poner(evento.target.checked);
    Guardar('click_en_pantalla', evento.target.checked ? 'si' : 'no');
  });
  Poner(Leido('click_en_pantalla') !== 'no');
});
