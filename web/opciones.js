// The window's display options in the page: the «Maqueta» menu («Dibujar»,
// «Nombre Actuador», «Colores», «Valores iniciales…»), the speed of each
// actuator («Velocidad → Actuadores ..») and «Ayuda en pantalla». The core
// holds every value and draws with it; this file shows the controls,
// forwards what the user does and keeps the core's text in the browser.
'use strict';

(window.maquetaPartes = window.maquetaPartes || []).push(({ M, texto, Pintar, Despertar, Guardar, Leido }) => {
  const $ = (id) => document.getElementById(id);

  // In the order of the window's menus, with their components' names.
  const kDibujar = [['Base1', 'Base'], ['Grua1', 'Grua'], ['Brazo1', 'Brazo'], ['Mano1', 'Mano'],
    ['Independientes1', 'Independientes'], ['Aire1', 'Aire'], ['Nombres2', 'Nombres'],
    ['ActuadoresTransparentes1', 'Actuadores Transparentes']];
  const kColores = [['ColordelasPiezas1', 'De las Piezas'], ['Embolo1', 'De los Embolos'],
    ['ColordelAire2', 'Del Aire'], ['DelAireComprimido1', 'Del Aire Comprimido']];

  const menus = document.createElement('span');
  menus.className = 'menus';
  menus.innerHTML = `
    <details id="Maqueta1" class="menu"><summary>Maqueta</summary><div class="cuerpo">
      <fieldset id="Dibujar1"><legend>Dibujar</legend>
        ${kDibujar.map(([id, rotulo]) => (id === 'Aire1' ? '<hr id="N1">' : '') +
          `<label><input type="checkbox" id="${id}"> ${rotulo}</label>`).join('')}
      </fieldset>
      <button type="button" id="Nombres1">Nombre Actuador</button>
      <fieldset id="Colores2"><legend>Colores</legend>
        ${kColores.map(([id, rotulo]) => `<label><input type="color" id="${id}"> ${rotulo}</label>`).join('')}
      </fieldset>
      <button type="button" id="ValoresIniciales1">Valores iniciales…</button>
    </div></details>
    <details id="Velocidad1" class="menu"><summary>Velocidad</summary><div class="cuerpo">
      <fieldset id="Actuadores1"><legend>Actuadores ..</legend>
        ${[1, 2, 3, 4].map((n) => `<button type="button" id="ActuadorN${n}1"></button>`).join('')}
      </fieldset>
    </div></details>
    <label class="menu"><input type="checkbox" id="Ayudaenpantalla1"> Ayuda en pantalla</label>`;
  $('Aviso').before(menus);
  // One menu open at a time, as in the window.
  const desplegables = [...menus.querySelectorAll('details')];
  for (const menu of desplegables) {
    menu.addEventListener('toggle', () => {
      if (menu.open) for (const otro of desplegables) if (otro !== menu) otro.open = false;
    });
  }

  // The names dialog, as the window's TForm5.
  const nombres = document.createElement('dialog');
  nombres.id = 'Form5';
  nombres.innerHTML = `
      <div class="titulo" id="Form5_Caption">Nombre de los actuadores</div>
      <div class="nombres">${[1, 2, 3, 4].map((n) => `<input type="text" id="Edit${n}" autocomplete="off">`).join('')}</div>
      <div class="botones"><button type="button" id="Form5_BitBtn1" class="aceptar">Aceptar</button>
        <button type="button" id="Form5_BitBtn2" class="cancelar">Cancelar</button></div>`;
  // The speed dialog, as the window's TForm4.
  const velocidad = document.createElement('dialog');
  velocidad.id = 'Form4';
  velocidad.innerHTML = `
      <div class="titulo" id="Form4_Caption">Ajuste Actuadores</div>
      <div id="Form4_Label1" class="salida">Velocidad de salida:</div>
      <input type="range" id="TrackBar1" min="1" max="80" step="1">
      <div id="Form4_Label2" class="entrada">Velocidad de entrada:</div>
      <input type="range" id="TrackBar2" min="1" max="80" step="1">
      <div class="botones"><button type="button" id="Form4_BitBtn1" class="aceptar">Aceptar</button>
        <button type="button" id="Form4_BitBtn2" class="cancelar">Cancelar</button></div>`;
  document.body.append(nombres, velocidad);

  const Guardado = () => Guardar('opciones', texto(M._maqueta_texto_opciones()));

  // The hints are the title attributes; off, they wait in data-ayuda.
  function Ayudas(activas) {
    if (activas) {
      for (const el of document.querySelectorAll('[data-ayuda]')) {
        el.title = el.dataset.ayuda;
        delete el.dataset.ayuda;
      }
    } else {
      for (const el of document.querySelectorAll('[title]')) {
        el.dataset.ayuda = el.title;
        el.removeAttribute('title');
      }
    }
  }

  // The controls as the core holds the values.
  const Hex = (c) => '#' + (c >>> 0).toString(16).padStart(6, '0');
  function Mostrar() {
    kDibujar.forEach(([id], k) => { $(id).checked = !!M._maqueta_opcion(k); });
    kColores.forEach(([id], k) => { $(id).value = Hex(M._maqueta_color(k)); });
    for (let k = 0; k < 4; ++k) $(`ActuadorN${k + 1}1`).textContent = texto(M._maqueta_rotulo_actuador(k));
    $('Ayudaenpantalla1').checked = !!M._maqueta_ayuda();
    Ayudas(!!M._maqueta_ayuda());
    // The valve labels name the actuators.
    for (let k = 0; k < 4; ++k) {
      const rotulo = texto(M._maqueta_rotulo_valvula(k));
      if (rotulo !== '') $('Label' + (25 + k)).textContent = rotulo;
    }
  }

  kDibujar.forEach(([id], k) => $(id).addEventListener('change', (evento) => {
    M._maqueta_poner_opcion(k, evento.target.checked ? 1 : 0);
    Guardado();
    Pintar();
    Despertar();
  }));
  kColores.forEach(([id], k) => $(id).addEventListener('change', (evento) => {
    M._maqueta_poner_color(k, parseInt(evento.target.value.slice(1), 16));
    Guardado();
    Pintar();
  }));
  $('Ayudaenpantalla1').addEventListener('change', (evento) => {
    M._maqueta_poner_ayuda(evento.target.checked ? 1 : 0);
    Guardado();
    Ayudas(evento.target.checked);
  });

  // Every typed letter upper case, as in the window's edit boxes; the core
  // keeps the first two characters on «Aceptar».
  const edits = [1, 2, 3, 4].map((n) => $('Edit' + n));
  for (const edit of edits) {
    edit.addEventListener('input', () => {
      const [desde, hasta] = [edit.selectionStart, edit.selectionEnd];
      edit.value = edit.value.toUpperCase();
      edit.setSelectionRange(desde, hasta);
    });
  }
  $('Nombres1').addEventListener('click', () => {
    edits.forEach((edit, k) => { edit.value = texto(M._maqueta_nombre(k)); });
    nombres.showModal();
  });
  // «Aceptar» applies and closes; «Cancelar» or Escape changes nothing.
  // «Aceptar» is the default button: Enter in a box presses it.
  for (const dialogo of [nombres, velocidad]) {
    $(dialogo.id + '_BitBtn2').addEventListener('click', () => dialogo.close());
    dialogo.addEventListener('keydown', (evento) => {
      if (evento.key === 'Enter' && evento.target.tagName === 'INPUT') $(dialogo.id + '_BitBtn1').click();
    });
  }
  $('Form5_BitBtn1').addEventListener('click', () => {
    nombres.close();
    edits.forEach((edit, k) => M.ccall('maqueta_poner_nombre', null, ['number', 'string'], [k, edit.value]));
    Guardado();
    Mostrar();
    Pintar();
  });

  // The dialog opens on the speeds the rig runs with now; the labels keep
  // their captions until a bar moves.
  let actuador = 0;
  const Porcentaje = (barra) => M._maqueta_porcentaje_velocidad(Number(barra.value));
  for (let k = 0; k < 4; ++k) {
    $(`ActuadorN${k + 1}1`).addEventListener('click', () => {
      actuador = k;
      $('Form4_Caption').textContent = texto(M._maqueta_titulo_velocidad(k));
      $('TrackBar1').value = M._maqueta_velocidad_salida(2 * k);
      $('TrackBar2').value = M._maqueta_velocidad_salida(2 * k + 1);
      $('Form4_Label1').textContent = 'Velocidad de salida:';
      $('Form4_Label2').textContent = 'Velocidad de entrada:';
      velocidad.showModal();
    });
  }
  $('TrackBar1').addEventListener('input', (evento) => {
    $('Form4_Label1').textContent = `Velocidad de salida del actuador: ${Porcentaje(evento.target)}%`;
  });
  $('TrackBar2').addEventListener('input', (evento) => {
    $('Form4_Label2').textContent = `Velocidad de entrada del actuador: ${Porcentaje(evento.target)}%`;
  });
  $('Form4_BitBtn1').addEventListener('click', () => {
    velocidad.close();
    M._maqueta_poner_velocidad_actuador(actuador, Number($('TrackBar1').value), Number($('TrackBar2').value));
    Guardado();
    Despertar();
  });

  // Back to the start values, as the window asks: in manual mode, after a
  // confirmation. The zoom and the general speed go back too.
  $('ValoresIniciales1').addEventListener('click', () => {
    if (!M._maqueta_puede_valores_iniciales()) {
      alert('Para volver a los valores iniciales, pasa antes al modo manual.');
      return;
    }
    if (!confirm('¿Volver a los valores iniciales?\n\nLos nombres, los colores, las velocidades ' +
      'y las opciones de dibujo y de vista guardados se perderán.')) return;
    M._maqueta_valores_iniciales();
    document.dispatchEvent(new Event('maqueta-valores-iniciales'));
    try { localStorage.removeItem('maqueta.opciones'); } catch (e) { /* nothing kept */ }
    for (const [id, valor] of [['General1', '80'], ['Ampliacion', '100']]) {
      $(id).value = valor;
      $(id).dispatchEvent(new Event('change'));
    }
    Mostrar();
    Pintar();
    Despertar();
  });

  const guardadas = Leido('opciones');
  if (guardadas !== null) M.ccall('maqueta_poner_texto_opciones', null, ['string'], [guardadas]);
  Mostrar();
});
