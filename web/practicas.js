// The page's practices, as the window «Práctica»: the shipped ones
// (practicas_incluidas.js, made by scripts/web.sh) or one of the user's
// files, its statement, and «Comprobar», which grades the program loaded in
// the simulated CQM1. The core reads the practice, grades, and gives the
// verdict's texts and the run's diagram as data (web/practicas_web.cpp);
// this file only shows them and draws the diagram.
'use strict';

(window.maquetaPartes = window.maquetaPartes || []).push(({ M, texto, Guardar, Leido, Despertar }) => {
  const $ = (id) => document.getElementById(id);
  const lista = $('PracticasIncluidas');
  const error = $('ErrorPractica');
  const boton = $('BotonComprobar');
  const veredicto = $('Veredicto');
  const seccion = $('Practicas1');
  const incluidas = window.maquetaPracticasIncluidas || [];

  // A text to the core as bytes: its length is that of its UTF-8.
  function ConBytes(cadena, f) {
    const bytes = new TextEncoder().encode(cadena);
    const p = M._malloc(bytes.length + 1);
    M.HEAPU8.set(bytes, p);
    try { return f(p, bytes.length); } finally { M._free(p); }
  }

  for (const [k, p] of incluidas.entries()) {
    const titulo = JSON.parse(ConBytes(p.texto, (q, n) => texto(M._maqueta_practica_titulo(q, n))));
    const opcion = document.createElement('option');
    opcion.value = String(k);
    opcion.textContent = titulo ? `${p.nombre.replace(/\.ini$/, '')}: ${titulo}` : p.nombre;
    lista.appendChild(opcion);
  }

  // Reads a practice and shows it; false with the window's message when it
  // does not read (the practice shown before stays).
  function Abrir(nombre, contenido, recordar) {
    const r = JSON.parse(ConBytes(contenido, (q, n) =>
      texto(M.ccall('maqueta_practica_abrir', 'number', ['string', 'number', 'number'], [nombre, q, n]))));
    if (!Mostrar(r, nombre)) return false;
    // Its inputs are on the operator panel now: the clock brings it up to date.
    Despertar();
    if (recordar) {
      Guardar('practica', contenido);
      Guardar('nombrePractica', nombre);
    }
    return true;
  }
  function Mostrar(r, nombre) {
    if (r.error !== undefined) {
      error.textContent = r.error;
      error.hidden = false;
      return false;
    }
    error.hidden = true;
    $('Practica').hidden = false;
    $('TituloPractica').textContent = r.ventana;
    $('Titulo').textContent = r.titulo;
    $('Enunciado').value = r.enunciado;
    veredicto.textContent = r.avisos;
    veredicto.dataset.estado = '';
    $('Nota').textContent = '';
    $('Comprobacion').hidden = true;
    boton.disabled = false;
    seccion.dataset.practica = nombre;
    return true;
  }

  lista.addEventListener('change', () => {
    const p = incluidas[Number(lista.value)];
    if (lista.value !== '' && p) Abrir(p.nombre, p.texto, true);
  });
  $('AbrirPractica1').addEventListener('change', async (evento) => {
    const fichero = evento.target.files[0];
    evento.target.value = '';
    if (!fichero) return;
    // Past the core's limit the file is not read: the core gives the
    // window's message from its size alone.
    if (fichero.size > M._maqueta_practica_maximo()) {
      Mostrar(JSON.parse(texto(M.ccall('maqueta_practica_abrir', 'number', ['string', 'number', 'number'],
        [fichero.name, 0, fichero.size]))), fichero.name);
      return;
    }
    const contenido = await fichero.text();
    if (Abrir(fichero.name, contenido, true)) lista.value = '';
  });

  // «Comprobar»: after a repaint that shows «Comprobando…», so that the
  // page never looks hung while it grades.
  boton.addEventListener('click', () => {
    boton.disabled = true;
    veredicto.textContent = 'Comprobando…';
    veredicto.dataset.estado = 'comprobando';
    $('Nota').textContent = '';
    requestAnimationFrame(() => setTimeout(() => {
      const inicio = performance.now();
      const r = JSON.parse(texto(M._maqueta_practica_comprobar()));
      seccion.dataset.msComprobar = String(Math.round(performance.now() - inicio));
      boton.disabled = false;
      if (r.error !== undefined) {
        veredicto.textContent = r.error;
        veredicto.dataset.estado = 'sin-programa';
        $('Comprobacion').hidden = true;
        return;
      }
      veredicto.textContent = r.texto;
      veredicto.dataset.estado = r.correcta ? 'correcta' : 'incorrecta';
      $('Nota').textContent = `Nota: ${r.nota}`;
      window.maqueta.veredicto = r;
      if (r.diagrama) {
        $('Comprobacion').hidden = false;
        $('TituloDiagrama').textContent = r.titulo;
        Dibujar(r.diagrama);
      } else {
        $('Comprobacion').hidden = true;
      }
    }, 0));
  });

  // --- The check's diagram ------------------------------------------------------
  // The window's layout (ui/diagrama.cpp) at 100 %: the flags' tracks, the
  // steps, the four actuators, the time axis and the practice's inputs
  // under it; the whole run in view.
  const kIzquierda = 72, kDerecha = 8, kArriba = 6, kAltoPista = 14, kPasoPista = 18,
    kAltoFila = 40, kPasoFila = 52, kAltoEje = 26, kAltoPasos = 16, kAncho = 900;
  const kColores = { salida: '#ff0000', detector: '#00ff00', pieza: '#ffff00', lugar: '#00ffff' };
  const kRellenos = { salida: '#550000', detector: '#005500', pieza: '#555500', lugar: '#005555' };
  const kTexto = '#c0c0c0', kRejilla = '#303030', kGuia = '#505050', kPaso = '#808080',
    kEstimulo = '#ff8000', kRellenoEstimulo = '#552a00', kCumplida = '#00c000', kFallida = '#ff3030',
    kCursor1 = '#ffff00', kCursor2 = '#ff00ff';
  const Segundos = (ms, decimales) => (ms / 1000).toFixed(decimales).replace('.', ',') + ' s';

  function Dibujar(d) {
    const lienzo = $('Lienzo');
    const pistas = d.pistas.length;
    const pasos = { top: kArriba + pistas * kPasoPista + 4, alto: kAltoPasos };
    const fila = (a) => pasos.top + kAltoPasos + 7 + a * kPasoFila;
    const eje = fila(3) + kAltoFila - 1 + 12;
    const estimulo = (k) => eje + kAltoEje + 5 + k * kPasoPista;
    const alto = d.estimulos.length ? estimulo(d.estimulos.length - 1) + kAltoPista + 3 : eje + kAltoEje + 1;
    lienzo.width = kAncho;
    lienzo.height = alto;
    const derecha = kAncho - kDerecha;
    const ancho = derecha - kIzquierda;
    // The whole run, with room after it for the last mark's text.
    const msPorPixel = d.msPorPixel;
    const X = (ms) => kIzquierda + Math.floor((ms - d.desde) / msPorPixel) + 0.5;
    const g = lienzo.getContext('2d');
    g.fillStyle = '#000000';
    g.fillRect(0, 0, lienzo.width, lienzo.height);
    g.font = '11px sans-serif';
    g.lineWidth = 1;
    const Linea = (color, x0, y0, x1, y1, trazo = []) => {
      g.strokeStyle = color;
      g.setLineDash(trazo);
      g.beginPath(); g.moveTo(x0, y0); g.lineTo(x1, y1); g.stroke();
      g.setLineDash([]);
    };
    const Rotulo = (color, t, x, y, alineado = 'left') => {
      g.fillStyle = color;
      g.textAlign = alineado;
      g.textBaseline = 'middle';
      g.fillText(t, x, y);
    };

    // The time axis and its grid: 1, 2 or 5 times a power of ten ms, at
    // least 70 pixels apart.
    let paso = 1;
    for (let potencia = 1; ; potencia *= 10) {
      const m = [1, 2, 5].find((f) => f * potencia / msPorPixel >= 70 || f * potencia >= 1e8);
      if (m) { paso = m * potencia; break; }
    }
    const decimales = paso >= 1000 ? 0 : paso >= 100 ? 1 : paso >= 10 ? 2 : 3;
    Linea(kTexto, kIzquierda, eje + 0.5, derecha, eje + 0.5);
    for (let ms = Math.ceil(d.desde / paso) * paso; X(ms) <= derecha; ms += paso) {
      Linea(kRejilla, X(ms), 0, X(ms), fila(3) + kAltoFila - 1);
      Linea(kTexto, X(ms), eje, X(ms), eje + 4);
      Rotulo(kTexto, Segundos(ms, decimales), X(ms), eje + 12, 'center');
    }

    const nombres = [];
    g.save();
    g.beginPath();
    g.rect(kIzquierda, 0, ancho + 1, lienzo.height);
    g.clip();
    d.pistas.forEach((pista, k) => {
      const top = kArriba + k * kPasoPista + 0.5, abajo = top + kAltoPista - 1;
      const color = kColores[pista.tipo];
      pista.cambios.forEach(([ms, valor], i) => {
        const x0 = X(ms), x1 = X(i + 1 < pista.cambios.length ? pista.cambios[i + 1][0] : d.fin);
        if (pista.tipo === 'lugar') {
          if (valor === 0) {
            Linea(kRellenos.lugar, x0, top + kAltoPista / 2, x1, top + kAltoPista / 2);
          } else {
            g.strokeStyle = color;
            g.strokeRect(x0, top, Math.max(0, x1 - x0), kAltoPista - 1);
            if (x1 - x0 > 16) Rotulo(color, String(valor), (x0 + x1) / 2, top + kAltoPista / 2, 'center');
          }
          return;
        }
        if (valor) {
          g.fillStyle = kRellenos[pista.tipo];
          g.fillRect(x0, top + 1, x1 - x0, kAltoPista - 1);
        }
        Linea(color, x0, valor ? top : abajo, x1, valor ? top : abajo);
        if (i > 0) Linea(color, x0, top, x0, abajo);
      });
    });
    // The steps: a dashed line at each, its number above the actuators.
    let ultimo = null;
    for (const [ms, numero] of d.pasos) {
      const x = X(ms);
      Linea(kPaso, x, pasos.top + kAltoPasos, x, fila(3) + kAltoFila, [4, 2]);
      const anchoNumero = g.measureText(String(numero)).width + 4;
      if (ultimo === null || x - ultimo >= anchoNumero) {
        Rotulo(kPaso, String(numero), x, pasos.top + kAltoPasos / 2, 'center');
        ultimo = x;
      }
    }
    // Each actuator's position: 0 at the foot of its row, its stroke's end
    // at the top.
    d.actuadores.forEach((a, k) => {
      const top = fila(k) + 0.5, abajo = top + kAltoFila - 1;
      Linea(kGuia, kIzquierda, top, derecha, top, [1, 2]);
      Linea(kGuia, kIzquierda, abajo, derecha, abajo, [1, 2]);
      const Y = (posicion) => abajo - Math.round(Math.min(Math.max(posicion, 0), a.limite) * (kAltoFila - 1) / a.limite);
      g.strokeStyle = '#ffffff';
      g.beginPath();
      a.puntos.forEach(([ms, posicion], i) => (i ? g.lineTo(X(ms), Y(posicion)) : g.moveTo(X(ms), Y(posicion))));
      g.stroke();
    });
    g.restore();

    // The names, in the margin.
    d.pistas.forEach((pista, k) => {
      Rotulo(kColores[pista.tipo], pista.nombre, 4, kArriba + k * kPasoPista + kAltoPista / 2);
      nombres.push(pista.nombre);
    });
    Rotulo(kPaso, 'Pasos', 4, pasos.top + kAltoPasos / 2);
    d.actuadores.forEach((a, k) => {
      Rotulo('#ffffff', a.nombre, 4, fila(k) + kAltoFila / 2);
      Rotulo(kTexto, '1', kIzquierda - 8, fila(k), 'right');
      Rotulo(kTexto, '0', kIzquierda - 8, fila(k) + kAltoFila - 1, 'right');
      nombres.push(a.nombre);
    });
    // The practice's inputs under the axis, orange.
    d.estimulos.forEach((s, k) => {
      const top = estimulo(k) + 0.5, abajo = top + kAltoPista - 1;
      Rotulo(kEstimulo, s.nombre, 2, top + kAltoPista / 2);
      nombres.push(s.nombre);
      Linea(kEstimulo, kIzquierda, abajo, derecha, abajo);
      for (const [desde, hasta] of s.encendida) {
        const x0 = Math.max(X(desde), kIzquierda - 1), x1 = Math.min(X(hasta), derecha + 1);
        if (x1 < x0) continue;
        g.fillStyle = kRellenoEstimulo;
        g.fillRect(x0, top + 1, x1 - x0, kAltoPista - 1);
        Linea(kEstimulo, x0, top, x1, top);
        Linea(kEstimulo, x0, top, x0, abajo);
        Linea(kEstimulo, x1, top, x1, abajo);
      }
    });
    // The checks' marks: green met, red broken, the text at the top.
    const pie = d.estimulos.length ? estimulo(d.estimulos.length - 1) + kAltoPista - 1 : eje - 1;
    for (const m of d.marcas) {
      const x = X(m.ms);
      if (x < kIzquierda || x > derecha + 1) continue;
      const color = m.cumplida ? kCumplida : kFallida;
      Linea(color, x, 0, x, pie, [4, 2]);
      if (derecha - x > 8) Rotulo(color, m.texto, x + 2, pasos.top + kAltoPasos / 2);
    }
    // The cursors: the start and the verdict.
    const [c1, c2] = d.cursores;
    Linea(kCursor1, X(c1), 0, X(c1), eje - 1);
    Linea(kCursor2, X(c2), 0, X(c2), eje - 1);
    Rotulo(kCursor1, d.delta, 2, eje + 12);
    $('Lectura').textContent = d.lectura;
    lienzo.dataset.pistas = nombres.join(',');
  }

  // As the window's diagram: a click puts cursor 1, a right click cursor
  // 2, where the core says (on an edge near the time under the mouse).
  const lienzo = $('Lienzo');
  lienzo.addEventListener('contextmenu', (evento) => evento.preventDefault());
  lienzo.addEventListener('mousedown', (evento) => {
    const cual = evento.button === 0 ? 1 : evento.button === 2 ? 2 : 0;
    const d = window.maqueta.veredicto?.diagrama;
    if (!cual || !d) return;
    const caja = lienzo.getBoundingClientRect();
    const x = Math.floor((evento.clientX - caja.left) * lienzo.width / caja.width);
    const r = texto(M._maqueta_practica_cursor(cual, x));
    if (!r) return;
    Object.assign(d, JSON.parse(r));
    Dibujar(d);
  });

  // «Cerrar», as closing the window: the practice's controls leave the
  // panel, and the browser no longer opens it at the start.
  $('CerrarPractica').addEventListener('click', () => {
    M._maqueta_practica_cerrar();
    $('Practica').hidden = true;
    boton.disabled = true;
    lista.value = '';
    seccion.dataset.practica = '';
    Guardar('practica', '');
    Guardar('nombrePractica', '');
    Despertar();
  });

  // The practice opened last, if the browser kept it.
  const guardada = Leido('practica');
  if (guardada) {
    Abrir(Leido('nombrePractica') || 'práctica.ini', guardada, false);
    const k = incluidas.findIndex((p) => p.texto === guardada);
    if (k >= 0) lista.value = String(k);
    error.hidden = true;
  }
});
