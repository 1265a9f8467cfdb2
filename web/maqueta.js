// The page's thin edge over the core (maqueta_web.wasm): the clock that
// runs the cycle every 40 ms and sleeps at rest, the canvas, the buttons,
// lamps and captions, and the simulated CQM1's controls. Every rule of the
// rig and the PLC is in the core; this file only shows and forwards.
'use strict';

(async function () {
  const $ = (id) => document.getElementById(id);
  const aviso = $('Aviso');
  let M;
  try {
    M = await CrearMaqueta();
  } catch (error) {
    aviso.textContent = 'No se ha podido cargar el simulador: ' + error;
    return;
  }
  const texto = (puntero) => M.UTF8ToString(puntero);
  // A caption's text and a background written only when they change: the
  // clock brings the panels up to date many times a second while the PLC
  // runs, and every write makes the browser lay the page out again.
  const Rotular = (elemento, t) => { if (elemento.textContent !== t) elemento.textContent = t; };
  const Fondo = (elemento, c) => {
    const rgb = `rgb(${(c >> 16) & 255}, ${(c >> 8) & 255}, ${c & 255})`;
    if (elemento.style.backgroundColor !== rgb) elemento.style.backgroundColor = rgb;
  };

  // The lamps of D0..D7, as the window's Panel4.
  const lamparas = document.querySelector('#Panel4 .lamparas');
  for (let k = 0; k < 8; ++k) {
    const fila = document.createElement('div');
    fila.className = 'lampara';
    fila.innerHTML = `<span id="Label${35 + k}" class="d">D${k}</span>` +
      `<span id="Shape${k + 1}" class="shape"></span><span id="Label${k + 1}" class="entrada"></span>`;
    lamparas.appendChild(fila);
  }

  // Output captions S0..S9, as the window orders them.
  const etiquetasSalidas = [11, 12, 13, 14, 15, 16, 17, 18, 19, 10].map((n) => $('Label' + n));
  const botonesValvula = [1, 2, 3, 4].map((n) => $('SpeedButton' + n));

  // --- Drawing -------------------------------------------------------------
  const pantalla = $('Pantalla');
  const contexto = pantalla.getContext('2d');
  function Pintar() {
    const ancho = M._maqueta_ancho();
    const alto = M._maqueta_alto();
    if (pantalla.width !== ancho || pantalla.height !== alto) {
      pantalla.width = ancho;
      pantalla.height = alto;
    }
    const bytes = new Uint8ClampedArray(M.HEAPU8.buffer, M._maqueta_imagen(), ancho * alto * 4);
    contexto.putImageData(new ImageData(bytes, ancho, alto), 0, 0);
  }

  // --- Panels ----------------------------------------------------------------
  function Rotulos() {
    $('Label9').textContent = texto(M._maqueta_rotulo(0));
    $('Label24').textContent = texto(M._maqueta_rotulo(1));
    for (let k = 0; k < 8; ++k) $('Label' + (k + 1)).textContent = texto(M._maqueta_rotulo(2 + k));
    $('Label20').textContent = texto(M._maqueta_rotulo(10));
    $('Label23').textContent = texto(M._maqueta_rotulo(11));
    for (let k = 0; k < 10; ++k) etiquetasSalidas[k].textContent = texto(M._maqueta_rotulo(12 + k));
  }

  // The buttons' down state from the outputs (ControlSpeedButtons): a valve
  // button is down exactly when its odd output is off.
  function Abajo(boton, abajo) {
    boton.classList.toggle('abajo', abajo);
    boton.setAttribute('aria-pressed', abajo ? 'true' : 'false');
  }
  function Salidas() {
    for (let k = 0; k < 4; ++k) {
      Abajo(botonesValvula[k], !M._maqueta_salida(2 * k + 1));
      const rotulo = texto(M._maqueta_rotulo_valvula(k));
      if (rotulo !== '') Rotular($('Label' + (25 + k)), rotulo);
    }
    Abajo($('SpeedButton5'), !!M._maqueta_salida(8));
    Abajo($('SpeedButton11'), !!M._maqueta_salida(9));
    for (let k = 0; k < 10; ++k) Fondo(etiquetasSalidas[k], M._maqueta_color_salida(k));
  }
  function Lamparas() {
    for (let k = 0; k < 8; ++k) Fondo($('Shape' + (k + 1)), M._maqueta_color_lampara(k));
  }
  function Estado() {
    const cqm1 = !!M._maqueta_en_modo_cqm1();
    Abajo($('BotonManual'), !cqm1);
    Abajo($('BotonSerie'), cqm1);
    // A real PLC's status lines are serie.js's.
    if (!M._maqueta_serie_activo()) {
      $('Label21').textContent = texto(M._maqueta_vista(0));
      $('Label31').textContent = texto(M._maqueta_vista(1));
    }
    $('SpeedButton7').textContent = texto(M._maqueta_vista(2));
    $('SpeedButton7').disabled = texto(M._maqueta_vista(3)) === '';
    Abajo($('Demo1'), !!M._maqueta_demo_en_marcha());
    $('Demo1').disabled = cqm1;
  }

  // --- The clock ---------------------------------------------------------------
  // One cycle every 40 ms while anything can change; at rest in manual mode
  // the clock stops until the user acts.
  const kCambioDibujo = 1, kCambioSalidas = 2, kCambioDetectores = 4, kCambioRotulos = 8,
    kCambioReposo = 16;
  let reloj = null;
  let relojDemo = null;
  let cuentaEscalera = 0;
  // The parts' own views to bring up to date after a cycle (TrasCiclo).
  const trasCiclo = [];
  function Ciclo() {
    const cambios = M._maqueta_ciclo(performance.now());
    if (cambios & kCambioDibujo) Pintar();
    if (cambios & kCambioRotulos) Rotulos();
    if (cambios & kCambioSalidas) Salidas();
    if (cambios & kCambioDetectores) Lamparas();
    // The ladder five times a second, while the PLC drives the rig: only
    // the rungs whose power flow changed.
    if (escalera && M._maqueta_en_modo_cqm1() && ++cuentaEscalera % 5 === 0) PintarEscalera(true);
    for (const f of trasCiclo) f(cambios, cuentaEscalera % 5 === 0);
    if (cambios & kCambioReposo) {
      clearInterval(reloj);
      reloj = null;
      document.body.dataset.reposo = 'si';
    }
  }
  function Despertar() {
    Estado();
    document.body.dataset.reposo = 'no';
    if (reloj === null) reloj = setInterval(Ciclo, 40);
  }
  // After a command that draws at once (a valve button).
  function Mandado() {
    Pintar();
    Despertar();
  }

  // --- Manual operation --------------------------------------------------------
  botonesValvula.forEach((boton, k) => boton.addEventListener('click', () => {
    M._maqueta_valvula(k);
    Mandado();
  }));
  $('SpeedButton5').addEventListener('click', () => { M._maqueta_mano(); Mandado(); });
  $('SpeedButton11').addEventListener('click', () => { M._maqueta_pieza(); Mandado(); });
  // Back to the picture's own pixels, whatever the zoom.
  pantalla.addEventListener('mousedown', (evento) => {
    const caja = pantalla.getBoundingClientRect();
    const x = Math.floor((evento.clientX - caja.left) * 520 / caja.width);
    const y = Math.floor((evento.clientY - caja.top) * 380 / caja.height);
    M._maqueta_pulsar_pantalla(x, y);
    Mandado();
  });
  $('Demo1').addEventListener('click', () => {
    M._maqueta_demo(M._maqueta_demo_en_marcha() ? 0 : 1);
    if (M._maqueta_demo_en_marcha()) {
      // The timer stops itself once the core stops the demo (PLC mode).
      if (relojDemo === null) {
        relojDemo = setInterval(() => {
          if (!M._maqueta_demo_en_marcha()) return ParaDemo();
          M._maqueta_tick_demo();
          Despertar();
        }, 100);
      }
    } else {
      clearInterval(relojDemo);
      relojDemo = null;
    }
    Despertar();
  });
  $('General1').addEventListener('change', (evento) => {
    M._maqueta_velocidad(Number(evento.target.value));
    Despertar();
  });
  $('Ampliacion').addEventListener('change', (evento) => {
    M._maqueta_ampliacion(Number(evento.target.value));
    Pintar();
  });

  // --- The simulated CQM1 ------------------------------------------------------
  function ParaDemo() {
    clearInterval(relojDemo);
    relojDemo = null;
  }
  $('BotonManual').addEventListener('click', () => { M._maqueta_modo_cqm1(0); Despertar(); });
  $('BotonSerie').addEventListener('click', () => {
    M._maqueta_modo_cqm1(1);
    // Refused (no program), the mode and the demo go on as they were.
    const fallo = texto(M._maqueta_fallo_modo());
    if (fallo) aviso.textContent = fallo.replaceAll('\r', '. ');
    else ParaDemo();
    M._maqueta_modo_plc(Number(document.querySelector('input[name=modo]:checked').value));
    Despertar();
  });
  document.querySelectorAll('input[name=modo]').forEach((radio) => radio.addEventListener('change', () => {
    M._maqueta_modo_plc(Number(radio.value));
    Despertar();
  }));
  $('Cargar').addEventListener('click', () => {
    const errores = texto(M.ccall('maqueta_cargar_programa', 'number', ['string'], [$('Programa').value]));
    const lista = $('Errores');
    lista.replaceChildren();
    const lineas = errores.split('\n').filter((l) => l !== '');
    for (const linea of lineas) {
      const elemento = document.createElement('li');
      elemento.textContent = linea;
      lista.appendChild(elemento);
    }
    lista.dataset.estado = lineas.length ? 'errores' : 'cargado';
    if (!lineas.length) TrazarEscalera();
    aviso.textContent = lineas.length ? 'El programa tiene errores: no se ha cargado.' : 'Programa cargado.';
    Despertar();
  });
  // --- The live ladder -----------------------------------------------------------
  // The core lays the program out and computes the power flow; this draws
  // the grid it gives: green where power runs, a filled coil where its bit
  // is ON, a red F on an element whose bit is forced. A rung is drawn in its own band of the canvas, so that the
  // clock's repaint can leave alone the rungs whose flow is as it was: a
  // long program's canvas is large, and clearing and drawing it whole five
  // times a second was most of what the page cost while the PLC ran.
  const kAnchoCelda = 96, kAltoCelda = 40, kMargen = 14, kComentario = 16;
  const escaleraLienzo = $('Escalera');
  let escalera = null;
  function TrazarEscalera() {
    const json = texto(M._maqueta_escalera());
    escalera = json ? JSON.parse(json) : null;
    if (!escalera) return;
    let alto = kMargen, columnas = 1;
    for (const red of escalera.redes) {
      red.y = alto + kComentario;
      alto = red.y + red.filas * kAltoCelda + 6;
      columnas = Math.max(columnas, red.columnas);
    }
    escaleraLienzo.width = Math.max(640, kMargen * 2 + columnas * kAnchoCelda);
    escaleraLienzo.height = alto + kMargen;
    const g = escaleraLienzo.getContext('2d');
    g.fillStyle = 'white';
    g.fillRect(0, 0, escaleraLienzo.width, escaleraLienzo.height);
    PintarEscalera();
  }
  function PintarEscalera(soloCambios = false) {
    if (!escalera) return;
    const [estados, cables] = texto(M._maqueta_flujo()).split('|');
    const g = escaleraLienzo.getContext('2d');
    g.font = '11px sans-serif';
    g.textBaseline = 'middle';
    const kCorriente = '#00a000', kSinCorriente = '#000000', kForzado = '#d20000', kForzadoSimulador = '#969696';
    const Linea = (x0, y0, x1, y1, vivo) => {
      g.strokeStyle = vivo ? kCorriente : kSinCorriente;
      g.lineWidth = vivo ? 3 : 1;
      g.beginPath(); g.moveTo(x0, y0); g.lineTo(x1, y1); g.stroke();
    };
    let elemento = 0, cable = 0;
    for (const red of escalera.redes) {
      const flujo = estados.slice(elemento, elemento + red.elementos.length) + '|' +
        cables.slice(cable, cable + red.cables.length);
      if (soloCambios && flujo === red.flujo) {
        elemento += red.elementos.length;
        cable += red.cables.length;
        continue;
      }
      red.flujo = flujo;
      const X = kMargen, Y = red.y;
      g.fillStyle = 'white';
      g.fillRect(0, Y - kComentario, escaleraLienzo.width, red.filas * kAltoCelda + kComentario + 6);
      const medio = (fila) => Y + fila * kAltoCelda + kAltoCelda / 2;
      g.fillStyle = '#606060';
      g.textAlign = 'left';
      if (red.comentarios.length) g.fillText(red.comentarios[0], X, Y - kComentario / 2);
      Linea(X, Y, X, Y + red.filas * kAltoCelda, true);
      for (const [f0, c0, f1, c1] of red.cables) {
        Linea(X + c0 * kAnchoCelda, medio(f0), X + c1 * kAnchoCelda, medio(f1), cables[cable++] === '1');
      }
      for (const el of red.elementos) {
        const estado = parseInt(estados[elemento++], 32);
        const energia = !!(estado & 1), cierra = !!(estado & 2), bit = !!(estado & 4);
        const x = X + el.col * kAnchoCelda, y = medio(el.fila), w = kAnchoCelda;
        if (estado & 8) {  // as the desktop marks it: a white F, on red when the student forced it
          const top = y - kAltoCelda / 2;
          g.fillStyle = estado & 16 ? kForzado : kForzadoSimulador;
          g.fillRect(x + w - 16, top + 1, 14, 14);
          g.fillStyle = '#ffffff';
          g.textAlign = 'center';
          g.fillText('F', x + w - 9, top + 8);
        }
        g.textAlign = 'center';
        g.fillStyle = '#000080';
        if (el.f <= 1) {  // contacts
          Linea(x, y, x + w * 0.4, y, energia);
          Linea(x + w * 0.6, y, x + w, y, energia && cierra);
          Linea(x + w * 0.4, y - 8, x + w * 0.4, y + 8, energia && cierra);
          Linea(x + w * 0.6, y - 8, x + w * 0.6, y + 8, energia && cierra);
          if (el.f === 1) Linea(x + w * 0.37, y + 8, x + w * 0.63, y - 8, false);
          g.fillStyle = '#000080';
          g.fillText(el.rotulo, x + w / 2, y - 14);
          if (el.nombre) { g.fillStyle = '#606060'; g.fillText(el.nombre.slice(0, 16), x + w / 2, y + 14); }
        } else if (el.f <= 5) {  // coils
          Linea(x, y, x + w * 0.38, y, energia);
          g.strokeStyle = energia ? kCorriente : kSinCorriente;
          g.lineWidth = energia ? 3 : 1;
          g.beginPath(); g.arc(x + w / 2, y, 9, 0, 2 * Math.PI);
          if (bit) { g.fillStyle = '#ffd000'; g.fill(); }
          g.stroke();
          g.fillStyle = '#000000';
          g.fillText(['', '', '', '/', 'S', 'R'][el.f], x + w / 2, y);
          g.fillStyle = '#000080';
          g.fillText(el.rotulo, x + w / 2, y - 16);
          if (el.nombre) { g.fillStyle = '#606060'; g.fillText(el.nombre.slice(0, 16), x + w / 2, y + 16); }
        } else if (el.f === 6) {  // boxes
          Linea(x, y, x + w * 0.1, y, energia);
          g.strokeStyle = bit ? kCorriente : kSinCorriente;
          g.lineWidth = bit ? 3 : 1;
          const alto = el.alto * kAltoCelda - 8;
          g.strokeRect(x + w * 0.1, y - kAltoCelda / 2 + 4, w * 0.8, alto);
          g.fillStyle = '#000000';
          el.textos.forEach((t, k) => g.fillText(t, x + w / 2, y - kAltoCelda / 2 + 12 + k * 12));
        } else {  // marks across the rung
          g.fillStyle = '#000000';
          g.fillText(el.textos.join(' '), X + red.columnas * kAnchoCelda / 2, y);
        }
      }
    }
  }

  // The element under a point of the ladder's canvas, in the layout's
  // order (the index the core's calls take); -1 for none.
  function ElementoEn(px, py) {
    if (!escalera) return -1;
    let elemento = 0;
    for (const red of escalera.redes) {
      for (const el of red.elementos) {
        const x = kMargen + el.col * kAnchoCelda, y = red.y + el.fila * kAltoCelda;
        if (px >= x && px < x + kAnchoCelda && py >= y && py < y + el.alto * kAltoCelda) return elemento;
        ++elemento;
      }
    }
    return -1;
  }

  // --- The user's files ---------------------------------------------------------
  let nombrePrograma = 'programa.txt';
  $('AbrirPrograma').addEventListener('change', async (evento) => {
    const fichero = evento.target.files[0];
    evento.target.value = '';
    if (!fichero) return;
    // A program for the rig takes a few KB; the reader refuses more than 1 MiB.
    if (fichero.size > 1024 * 1024) {
      aviso.textContent = `«${fichero.name}» no es un programa: ocupa más de 1 MiB.`;
      return;
    }
    $('Programa').value = await fichero.text();
    nombrePrograma = fichero.name;
    Guardar('programa', $('Programa').value);
    aviso.textContent = `Abierto «${fichero.name}»: pulsa «Cargar en el autómata» para cargarlo.`;
  });
  $('GuardarPrograma').addEventListener('click', () => {
    const enlace = document.createElement('a');
    enlace.href = URL.createObjectURL(new Blob([$('Programa').value], { type: 'text/plain' }));
    enlace.download = nombrePrograma;
    enlace.click();
    setTimeout(() => URL.revokeObjectURL(enlace.href), 1000);
  });

  // --- Settings kept in the browser --------------------------------------------
  // The zoom, the general speed and the program's text; a browser that
  // keeps nothing (storage off) starts from the start values each time.
  function Guardar(clave, valor) {
    try { localStorage.setItem('maqueta.' + clave, valor); } catch (e) { /* nothing kept */ }
  }
  function Leido(clave) {
    try { return localStorage.getItem('maqueta.' + clave); } catch (e) { return null; }
  }
  $('General1').addEventListener('change', (evento) => Guardar('velocidad', evento.target.value));
  $('Ampliacion').addEventListener('change', (evento) => Guardar('ampliacion', evento.target.value));
  $('Programa').addEventListener('input', () => Guardar('programa', $('Programa').value));
  const velocidad = Leido('velocidad');
  if (velocidad !== null && [...$('General1').options].some((o) => o.value === velocidad)) {
    $('General1').value = velocidad;
    M._maqueta_velocidad(Number(velocidad));
  }
  const ampliacion = Leido('ampliacion');
  if (ampliacion !== null && [...$('Ampliacion').options].some((o) => o.value === ampliacion)) {
    $('Ampliacion').value = ampliacion;
    M._maqueta_ampliacion(Number(ampliacion));
  }
  const programa = Leido('programa');
  if (programa !== null) $('Programa').value = programa;

  // For tests and teachers' scripts: the core's functions.
  window.maqueta = {
    M, texto, Despertar, Pintar, PintarEscalera, TrazarEscalera, Guardar, Leido, aviso,
    ElementoEn, TrasCiclo: (f) => trasCiclo.push(f),
  };
  // The page's other parts (practicas.js, ...), loaded before this file,
  // each left a function in window.maquetaPartes; they start here, once the
  // core is up, and before the page says it is ready.
  for (const parte of window.maquetaPartes || []) parte(window.maqueta);
  Rotulos();
  Salidas();
  Lamparas();
  Pintar();
  Despertar();
  aviso.textContent = '';
  document.body.dataset.listo = 'si';
})();
