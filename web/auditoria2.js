// «Valores iniciales…» (opciones.js) puts the sound, the clicks on the
// picture and the panel back in the core (web::Pagina::ValoresIniciales);
// the menu's ticks show them and keep them, the valve buttons come back in
// the status box's place and the PLC line's settings to the form's, as the
// window starts.
(window.maquetaPartes = window.maquetaPartes || []).push(({ M }) => {
  const $ = (id) => document.getElementById(id);
  document.addEventListener('maqueta-valores-iniciales', () => {
    const casillas = [['Sonido2', M._maqueta_sonido_activo()],
      ['Clickenpantalla1', M._maqueta_click_en_pantalla_activo()], ['Electrovalvulas1', 1]];
    for (const [id, activa] of casillas) {
      const casilla = $(id);
      if (!casilla) continue;
      casilla.checked = activa !== 0;
      casilla.dispatchEvent(new Event('change'));
    }
    for (const id of ['SerieVelocidad', 'SerieParidad', 'SerieBits', 'SerieStop', 'SerieEspera']) {
      const lista = $(id);
      const inicial = lista && [...lista.options].find((o) => o.defaultSelected);
      if (!inicial || lista.value === inicial.value) continue;
      lista.value = inicial.value;
      lista.dispatchEvent(new Event('change'));
    }
  });
});
