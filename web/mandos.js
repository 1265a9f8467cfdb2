// The operator panel, the forcing by hand from the live ladder and the
// table of the program's words, as the desktop's panel and program
// windows. The core (web/mandos_web.cpp over link/mandos.h, link/forzado.h
// and link/palabras.h) holds every rule: the kinds, the texts, what a
// press gives the PLC, what may be forced and how a value reads; this file
// only shows and forwards.
'use strict';

(window.maquetaPartes = window.maquetaPartes || []).push((maqueta) => {
  const { M, texto, Despertar, PintarEscalera, Guardar, Leido, aviso, ElementoEn, TrasCiclo } = maqueta;
  const $ = (id) => document.getElementById(id);
  const Json = (puntero) => JSON.parse(texto(puntero));
  const Texto = (f, ...args) => texto(M.ccall(f, 'number', args.map((a) => typeof a === 'number' ? 'number' : 'string'), args));

  // --- The panel -------------------------------------------------------------------
  let mandos = [];
  let revision = null;
  function Construir() {
    revision = M._maqueta_revision_mandos();
    mandos = Json(M._maqueta_mandos(0));
    for (const grupo of [$('Pulsadores'), $('Pilotos')]) {
      grupo.querySelectorAll('.celda').forEach((c) => c.remove());
    }
    mandos.forEach((m, i) => {
      const celda = document.createElement('div');
      celda.className = 'celda';
      const mando = document.createElement(m.entrada ? 'button' : 'span');
      mando.id = 'Mando' + (i + 1);
      mando.className = 'mando ' + m.tipo;
      mando.dataset.tipo = m.tipo;
      mando.title = `${m.clase}, bit ${m.bit}`;
      const rotulo = document.createElement('div');
      rotulo.className = 'rotulo';
      rotulo.textContent = m.rotulo;
      celda.append(mando, rotulo);
      (m.entrada ? $('Pulsadores') : $('Pilotos')).appendChild(celda);
      if (!m.entrada) return;
      mando.type = 'button';
      const Accionar = (pulsado) => (evento) => {
        if (!pulsado && evento.type === 'pointerleave' && !mando.dataset.abajo) return;
        if (pulsado) mando.dataset.abajo = 'si'; else delete mando.dataset.abajo;
        M._maqueta_accionar_mando(i, pulsado ? 1 : 0);
        Refrescar();
        Despertar();
      };
      mando.addEventListener('pointerdown', Accionar(true));
      mando.addEventListener('pointerup', Accionar(false));
      mando.addEventListener('pointerleave', Accionar(false));
    });
    $('Pulsadores').hidden = !mandos.some((m) => m.entrada);
    $('Pilotos').hidden = !mandos.some((m) => !m.entrada);
    Refrescar();
  }
  // Actuated controls and lit lamps, from the core; the controls again
  // when they changed (a practice opened or closed).
  function Refrescar() {
    if (M._maqueta_revision_mandos() !== revision) return Construir();
    const estado = texto(M._maqueta_estado_mandos());
    mandos.forEach((m, i) => {
      const el = $('Mando' + (i + 1));
      if (!el) return;
      const activo = estado[i] === '1';
      if (m.entrada) {
        el.classList.toggle('abajo', activo);
        el.setAttribute('aria-pressed', activo ? 'true' : 'false');
      } else {
        el.dataset.encendido = activo ? 'si' : 'no';
      }
    });
  }
  // The keys, as the desktop's panel takes them; a letter typed in a text
  // box stays there.
  const teclasAbajo = new Map();
  document.addEventListener('keydown', (evento) => {
    const enTexto = /^(INPUT|TEXTAREA|SELECT)$/.test(evento.target.tagName);
    if ((enTexto && evento.key.length === 1) || evento.ctrlKey || evento.altKey || evento.metaKey) return;
    if (document.querySelector('dialog[open]')) return;
    const i = M.ccall('maqueta_mando_de_tecla', 'number', ['string'], [evento.key]);
    if (i < 0) return;
    evento.preventDefault();
    if (evento.repeat || teclasAbajo.has(evento.key)) return;
    teclasAbajo.set(evento.key, i);
    M._maqueta_accionar_mando(i, 1);
    Refrescar();
    Despertar();
  });
  document.addEventListener('keyup', (evento) => {
    if (!teclasAbajo.has(evento.key)) return;
    const i = teclasAbajo.get(evento.key);
    teclasAbajo.delete(evento.key);
    evento.preventDefault();
    M._maqueta_accionar_mando(i, 0);
    Refrescar();
    Despertar();
  });

  // «Configurar…»: a row per control; the core reads the rows and says
  // what is wrong with one.
  const tabla = $('Tabla').tBodies[0];
  function Fila(m) {
    const fila = tabla.insertRow();
    const tipo = document.createElement('select');
    for (const [valor, nombre] of kTipos) tipo.add(new Option(nombre, valor));
    tipo.value = m.tipo;
    fila.insertCell().appendChild(tipo);
    for (const campo of ['bit', 'tecla', 'nombre']) {
      const entrada = document.createElement('input');
      entrada.type = 'text';
      entrada.value = m[campo];
      entrada.size = campo === 'nombre' ? 18 : 7;
      fila.insertCell().appendChild(entrada);
    }
    fila.addEventListener('focusin', () => {
      tabla.querySelectorAll('tr').forEach((f) => f.classList.remove('elegida'));
      fila.classList.add('elegida');
    });
  }
  // The kinds in the core's order with the names the form shows them under.
  const kTipos = JSON.parse(texto(M._maqueta_tipos_mando()));
  function Llenar(lista) {
    tabla.replaceChildren();
    lista.forEach(Fila);
  }
  // The student's own controls: a practice's are not kept.
  $('Configurar').addEventListener('click', () => {
    Llenar(Json(M._maqueta_mandos(2)));
    $('ErrorPanel').textContent = '';
    $('DialogoPanel').showModal();
  });
  $('Anadir').addEventListener('click', () => {
    if (tabla.rows.length < 16) Fila({ tipo: 'pulsador', bit: '010.04', tecla: '', nombre: 'pulsador' });
  });
  $('Quitar').addEventListener('click', () => tabla.querySelector('tr.elegida')?.remove());
  $('Iniciales').addEventListener('click', () => Llenar(Json(M._maqueta_mandos(1))));
  $('AceptarPanel').addEventListener('click', () => {
    const filas = [...tabla.rows].map((f) => [f.cells[0].firstChild.value,
      ...[1, 2, 3].map((k) => f.cells[k].firstChild.value.replace(/[\t\n]/g, ' '))].join('\t'));
    const error = Texto('maqueta_configurar_panel', filas.join('\n'));
    if (error) {
      $('ErrorPanel').textContent = error;
      return;
    }
    $('ErrorPanel').textContent = '';
    Guardar('panel', texto(M._maqueta_panel()));
    $('DialogoPanel').close();
    Construir();
    Despertar();
  });

  // --- Forcing by hand -------------------------------------------------------------
  const menus = [$('MenuForzar'), $('MenuPalabra')];
  const Cerrar = () => menus.forEach((m) => { m.hidden = true; });
  const Abrir = (menu, evento) => {
    Cerrar();
    menu.style.left = evento.clientX + 'px';
    menu.style.top = evento.clientY + 'px';
    menu.hidden = false;
  };
  document.addEventListener('click', (evento) => { if (!evento.target.closest('.contextual')) Cerrar(); });
  document.addEventListener('keydown', (evento) => { if (evento.key === 'Escape') Cerrar(); });
  // After a command: its refusal, if any, for the student to read.
  function Hecho(error) {
    aviso.textContent = error;
    Cerrar();
    PintarEscalera();
    Palabras();
    Refrescar();
    Despertar();
  }

  let elemento = -1;
  const lienzo = $('Escalera');
  lienzo.addEventListener('contextmenu', (evento) => {
    const caja = lienzo.getBoundingClientRect();
    const i = ElementoEn((evento.clientX - caja.left) * lienzo.width / caja.width,
      (evento.clientY - caja.top) * lienzo.height / caja.height);
    const menu = i < 0 ? '' : texto(M._maqueta_menu_elemento(i));
    if (!menu) return;
    evento.preventDefault();
    const { rotulo, ir, forzado, nota } = JSON.parse(menu);
    elemento = i;
    $('MenuForzar').querySelector('.seccion').textContent = rotulo;
    for (const id of ['ForzarA1', 'ForzarA0', 'QuitarForzado']) $(id).hidden = !ir;
    $('QuitarForzado').disabled = !forzado;
    $('SoloIR').hidden = ir;
    $('SoloIR').textContent = nota;
    Abrir($('MenuForzar'), evento);
  });
  [['ForzarA1', 1], ['ForzarA0', 0], ['QuitarForzado', 2]].forEach(([id, accion]) =>
    $(id).addEventListener('click', () => Hecho(texto(M._maqueta_forzar_elemento(elemento, accion)))));

  // The words' table, and «Cambiar valor…» on a row.
  const cuerpo = $('Palabras').tBodies[0];
  let palabras = [];
  function Palabras() {
    palabras = Json(M._maqueta_palabras());
    $('Palabras').hidden = palabras.length === 0;
    while (cuerpo.rows.length > palabras.length) cuerpo.deleteRow(-1);
    palabras.forEach((p, k) => {
      const fila = cuerpo.rows[k] || cuerpo.insertRow();
      while (fila.cells.length < 4) fila.insertCell();
      [p.nombre, p.uso, p.valor, p.nombres].forEach((t, c) => {
        if (fila.cells[c].textContent !== t) fila.cells[c].textContent = t;
      });
    });
  }
  let palabra = null;
  cuerpo.addEventListener('contextmenu', (evento) => {
    const fila = evento.target.closest('tr');
    if (!fila) return;
    evento.preventDefault();
    palabra = palabras[fila.sectionRowIndex];
    $('CambiarValor').disabled = !palabra.ir;
    $('CambiarValor').textContent = palabra.ir ? 'Cambiar valor…' : 'Cambiar valor… (solo palabras IR)';
    Abrir($('MenuPalabra'), evento);
  });
  $('CambiarValor').addEventListener('click', () => {
    Cerrar();
    $('TextoValor').textContent =
      `Nuevo valor de la palabra ${palabra.nombre}, en hexadecimal (cuatro cifras, como #00FF):`;
    $('NuevoValor').value = palabra.hex;
    $('DialogoValor').showModal();
  });
  $('DialogoValor').addEventListener('close', () => {
    if ($('DialogoValor').returnValue !== 'aceptar') return;
    Hecho(Texto('maqueta_cambiar_palabra', palabra.palabra, $('NuevoValor').value));
  });

  // A program loaded: its words. Then they and the panel follow the PLC.
  $('Cargar').addEventListener('click', Palabras);
  TrasCiclo((cambios, quinto) => {
    Refrescar();
    if (quinto && palabras.length && M._maqueta_en_modo_cqm1()) Palabras();
  });

  // «Valores iniciales…» put the first panel back in the core: shown and kept.
  document.addEventListener('maqueta-valores-iniciales', () => {
    Guardar('panel', texto(M._maqueta_panel()));
    Construir();
  });

  const guardado = Leido('panel');
  if (guardado !== null) M.ccall('maqueta_poner_panel', 'number', ['string'], [guardado]);
  Construir();
  Palabras();
});
