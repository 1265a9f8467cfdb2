// Two of the window's menu choices, kept in the browser, the clicks on the
// picture and the view of the valve buttons.
//
// The window's "Ver" choice between the valve buttons and the status box:
// "Electrovalvulas" shows the buttons (Panel1), "Información" the status box
// (Panel3) in their place, never both; the choice is kept in the browser.
// Hidden buttons still follow the outputs, so they show the valves as they
// stand when they come back.
'use strict';

(window.maquetaPartes = window.maquetaPartes || []).push(({ M, Guardar, Leido }) => {
  const $ = (id) => document.getElementById(id);
  const ver = document.createElement('span');
  ver.id = 'Ver1';
  ver.innerHTML = 'Ver: <label><input type="radio" name="ver" id="Electrovalvulas1"> Electrovalvulas</label>' +
    ' <label><input type="radio" name="ver" id="Informacin1"> Información</label>';
  $('Menu').insertBefore(ver, $('Aviso'));
  // The status box takes the valve buttons' place, with its lines and the
  // activity board (Pizarra) beside them.
  const panel3 = $('Panel3');
  $('Izquierda').insertBefore(panel3, $('Panel'));
  const lineas = document.createElement('div');
  lineas.className = 'lineas';
  lineas.append($('Label21'), $('Label31'));
  const pizarra = document.createElement('canvas');
  pizarra.id = 'Pizarra';
  pizarra.width = 106;
  pizarra.height = 35;
  panel3.append(lineas, pizarra);
  // Every cycle paints the red bar as it takes the outputs and the lime bar
  // as it publishes the detectors, each with its text when they changed,
  // as the window's board does while it is shown.
  const g = pizarra.getContext('2d');
  g.fillStyle = '#0a246a';
  g.fillRect(0, 0, 106, 35);
  const Barra = (color, l, t, r, b) => {
    g.fillStyle = 'black';
    g.fillRect(l, t, r - l, b - t);
    g.fillStyle = color;
    g.fillRect(l + 1, t + 1, r - l - 2, b - t - 2);
  };
  const Texto = (x, y, t) => {
    g.fillStyle = 'black';
    g.font = '11px "MS Sans Serif", Tahoma, Arial, sans-serif';
    g.textBaseline = 'top';
    g.fillText(t, x, y);
  };
  const kCambioSalidas = 2, kCambioDetectores = 4;
  // The module's own function, not its first-call stub, which would put
  // the module's function back in place of this one.
  const ciclo = (M.asm && M.asm.maqueta_ciclo) || M._maqueta_ciclo;
  M._maqueta_ciclo = (ahora) => {
    const cambios = ciclo(ahora);
    if (!panel3.hidden) {
      Barra('#ff0000', 2, 20, 106, 36);
      if (cambios & kCambioSalidas) Texto(4, 21, 'Cambiando Salidas');
      Barra('#00ff00', 2, 2, 106, 18);
      if (cambios & kCambioDetectores) Texto(3, 3, 'Escribiendo Entradas');
    }
    return cambios;
  };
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
  const pista = pantalla.title || pantalla.dataset.ayuda;
  const Poner = (activo) => {
    $('Clickenpantalla1').checked = activo;
    M._maqueta_click_en_pantalla(activo ? 1 : 0);
    pantalla.style.cursor = activo ? '' : 'default';
    // The hint comes back only if "Ayuda en pantalla" (where the page has it) is ticked.
    // Hints held back by "Ayuda en pantalla" wait in data-ayuda (opciones.js).
    const ayuda = $('Ayudaenpantalla1');
    pantalla.removeAttribute('title');
    delete pantalla.dataset.ayuda;
    if (activo && (!ayuda || ayuda.checked)) pantalla.title = pista;
    else if (activo) pantalla.dataset.ayuda = pista;
  };
  $('Clickenpantalla1').addEventListener('change', (evento) => {
    Poner(evento.target.checked);
    Guardar('click_en_pantalla', evento.target.checked ? 'si' : 'no');
  });
  Poner(Leido('click_en_pantalla') !== 'no');
});

// "Maqueta → Sonido": a short beep in every cycle in which a detector
// changed, as the window's system beep; off at the start.
(window.maquetaPartes = window.maquetaPartes || []).push(({ M, Guardar, Leido }) => {
  const $ = (id) => document.getElementById(id);
  const etiqueta = document.createElement('label');
  etiqueta.innerHTML = '<input type="checkbox" id="Sonido2"> Sonido';
  $('Menu').insertBefore(etiqueta, $('Posicin1') || $('Aviso'));
  let audio = null;
  const Pitar = () => {
    try {
      audio = audio || new AudioContext();
      const tono = audio.createOscillator();
      const volumen = audio.createGain();
      tono.type = 'square';
      tono.frequency.value = 880;
      volumen.gain.value = 0.05;
      tono.connect(volumen).connect(audio.destination);
      tono.start();
      tono.stop(audio.currentTime + 0.06);
    } catch (e) { /* a browser without sound: nothing */ }
  };
  const kCambioPitido = 32;
  const ciclo = M._maqueta_ciclo;
  M._maqueta_ciclo = (ahora) => {
    const cambios = ciclo(ahora);
    if (cambios & kCambioPitido) {
      window.maquetaPitidos = (window.maquetaPitidos || 0) + 1;
      Pitar();
    }
    return cambios;
  };
  const Poner = (activo) => {
    $('Sonido2').checked = activo;
    M._maqueta_sonido(activo ? 1 : 0);
  };
  $('Sonido2').addEventListener('change', (evento) => {
    Poner(evento.target.checked);
    Guardar('sonido', evento.target.checked ? 'si' : 'no');
  });
  Poner(Leido('sonido') === 'si');
});
