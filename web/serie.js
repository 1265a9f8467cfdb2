// A real PLC over Web Serial: the port the user picks is the line under the
// desktop's Host Link client, compiled into the core (web/serie_web.cpp).
// This file only opens the port, moves its bytes and shows what the core
// says; the frames, the time-outs, the order of the exchange and the
// messages are the core's.
'use strict';

(window.maquetaPartes = window.maquetaPartes || []).push((maqueta) => {
  const { M, Despertar, Guardar, Leido, aviso } = maqueta;
  const $ = (id) => document.getElementById(id);
  const kSinWebSerial =
    'Este navegador no puede usar el puerto serie: abre la página con Chromium, Chrome o Edge.';
  // What Module.lineaSerie answers besides a byte.
  const kNada = -1, kPerdida = -2, kFallo = -3;

  // --- The line: the port's bytes as the core reads them -------------------------
  const linea = {
    puerto: null,
    lector: null,
    escritor: null,
    recibidos: [],
    perdida: false,
    cerrando: false,
    despertar: null,  // the pending wait for a byte, if any

    async abrir(baudios, bits, paridad, stop) {
      const p = this.puerto;
      if (!p) return kFallo;
      try {
        await p.open({ baudRate: baudios, dataBits: bits, stopBits: stop,
          parity: ['none', 'even', 'odd'][paridad], flowControl: 'none' });
      } catch (error) {
        return kFallo;
      }
      this.recibidos = [];
      this.perdida = false;
      this.cerrando = false;
      this.escritor = p.writable.getWriter();
      this.Leer(p);
      return 0;
    },
    // Pulls the port's bytes as they come; a line error (parity, framing)
    // gives a new stream, a lost device none.
    async Leer(p) {
      let anterior = null;
      // A stream that stays errored would spin: the port is then lost.
      while (p.readable && p.readable !== anterior && !this.cerrando) {
        anterior = p.readable;
        this.lector = p.readable.getReader();
        try {
          for (;;) {
            const { value, done } = await this.lector.read();
            if (done) break;
            for (const b of value) this.recibidos.push(b);
            if (this.despertar) this.despertar();
          }
        } catch (error) {
          // A line error: the loop takes the port's next stream.
        } finally {
          this.lector.releaseLock();
          this.lector = null;
        }
      }
      if (!this.cerrando) this.Perdida();
    },
    Perdida() {
      this.perdida = true;
      if (this.despertar) this.despertar();
    },
    tomar() {
      if (this.recibidos.length) return this.recibidos.shift();
      return this.perdida ? kPerdida : kNada;
    },
    esperar(ms) {
      const b = this.tomar();
      if (b !== kNada) return b;
      return new Promise((resolver) => {
        const reloj = setTimeout(() => { this.despertar = null; resolver(kNada); }, ms);
        this.despertar = () => {
          clearTimeout(reloj);
          this.despertar = null;
          resolver(this.tomar());
        };
      });
    },
    async escribir(bytes, ms) {
      if (this.perdida || !this.escritor) return kPerdida;
      let reloj;
      const plazo = new Promise((resolver) => { reloj = setTimeout(() => resolver(kFallo), Math.max(ms, 1)); });
      const r = await Promise.race([this.escritor.write(bytes).then(() => 0, () => kPerdida), plazo]);
      clearTimeout(reloj);
      return r;
    },
    descartar() {
      this.recibidos = [];
      return this.perdida ? kPerdida : 0;
    },
    async cerrar() {
      this.cerrando = true;
      const p = this.puerto;
      const Cerrado = async () => {
        try { if (this.lector) await this.lector.cancel(); } catch (error) { /* gone already */ }
        try { if (this.escritor) { this.escritor.releaseLock(); } } catch (error) { /* gone */ }
        this.escritor = null;
        try { if (p) await p.close(); } catch (error) { /* closed already */ }
      };
      // A port that never lets go must not hold the page.
      await Promise.race([Cerrado(), new Promise((resolver) => setTimeout(resolver, 2000))]);
      this.recibidos = [];
    },
  };
  M.lineaSerie = linea;
  if ('serial' in navigator) {
    navigator.serial.addEventListener('disconnect', (evento) => {
      if (evento.target === linea.puerto) linea.Perdida();
    });
  }

  // --- The line's settings, kept in the browser ------------------------------------
  const ajustes = ['SerieVelocidad', 'SerieParidad', 'SerieBits', 'SerieStop', 'SerieEspera'];
  for (const id of ajustes) {
    const control = $(id);
    const guardado = Leido(id);
    if (guardado !== null && [...control.options].some((o) => o.value === guardado)) control.value = guardado;
    control.addEventListener('change', () => Guardar(id, control.value));
  }
  const Numero = (id) => Number($(id).value);

  // --- Connecting and the exchange ----------------------------------------------------
  const boton = $('ConectarAutomata');
  const estado = $('EstadoAutomata');
  // The core's messages break lines with CR, as the desktop's message boxes.
  const Mensaje = (texto) => {
    const linea = texto.split('\r').join(' — ');
    return linea.endsWith('.') ? linea : linea + '.';
  };
  function Estado(texto) {
    estado.textContent = texto;
    document.body.dataset.automata = texto ? 'si' : 'no';
  }
  function Rotulos() {
    $('Label21').textContent = M.ccall('maqueta_serie_modelo', 'string', [], []) || 'Modelo: ';
    $('Label31').textContent = M.ccall('maqueta_serie_estado', 'string', [], []) || 'Estado: ';
  }
  let ocupado = false;
  boton.addEventListener('click', async () => {
    if (!('serial' in navigator)) {
      aviso.textContent = kSinWebSerial;
      Estado('');
      return;
    }
    if (ocupado) {
      M._maqueta_serie_parar();
      return;
    }
    let puerto;
    try {
      puerto = await navigator.serial.requestPort();
    } catch (error) {
      aviso.textContent = 'No has elegido ningún puerto serie.';
      return;
    }
    ocupado = true;
    linea.puerto = puerto;
    boton.textContent = 'Desconectar autómata';
    Estado('Conectando…');
    aviso.textContent = 'Conectando con el autómata…';
    const error = await M.ccall('maqueta_serie_conectar', 'string',
      ['number', 'number', 'number', 'number', 'number', 'number'],
      [Numero('SerieVelocidad'), Numero('SerieParidad'), Numero('SerieBits'), Numero('SerieStop'),
        Numero('SerieEspera'), 1], { async: true });
    Despertar();
    Rotulos();
    if (error === '' && M._maqueta_serie_activo()) {
      Estado('Conectado');
      aviso.textContent = 'Autómata conectado: mueve la maqueta. Pulsa «M» para desconectarlo.';
      const fin = await M.ccall('maqueta_serie_intercambiar', 'string', [], [], { async: true });
      aviso.textContent = fin ? Mensaje(fin) + ' La maqueta vuelve al modo manual.' : 'Autómata desconectado.';
    } else {
      aviso.textContent = error ? Mensaje(error) : 'Autómata desconectado.';
    }
    Estado('');
    Despertar();
    ocupado = false;
    linea.puerto = null;
    boton.textContent = 'Conectar autómata…';
  });
  // Manual mode ends the link (the core closes it, cancelling forced bits).
  $('BotonManual').addEventListener('click', () => { if (ocupado) M._maqueta_serie_parar(); });
  if (!('serial' in navigator)) boton.title = kSinWebSerial;
});
