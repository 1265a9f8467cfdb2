// The practices in the page: every shipped practice, with its solution and
// its wrong program, gets in the page the verdict that the desktop's
// `maqueta --corregir` prints; the check's diagram is drawn with its
// tracks named; a broken practice says its line. web.sh passes:
//   MAQUETA     the desktop's program (build/app/maqueta)
//   PRACTICAS   examples/practicas
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import assert from 'node:assert/strict';
import { prueba, Esperar } from './comun.mjs';

const carpeta = process.env.PRACTICAS;

// What `maqueta --corregir PRACTICA SOLUCION MAL --informe` says of each
// program: its line and the lines under it on standard output, its grade
// in the class's table.
function Escritorio(ini, programas) {
  const temporal = mkdtempSync(join(tmpdir(), 'practicas-'));
  try {
    const informe = join(temporal, 'clase.csv');
    const r = spawnSync(process.env.MAQUETA, ['--corregir', ini, ...programas, '--informe', informe],
      { encoding: 'utf8' });
    if (r.status !== 0 && r.status !== 1) throw new Error(`maqueta --corregir ${ini}: ${r.status}\n${r.stderr}`);
    const lineas = r.stdout.split('\n');
    const tabla = readFileSync(informe, 'utf8').replace(/^\uFEFF/, '').split('\r\n').slice(1);
    return programas.map((programa, k) => {
      const inicio = lineas.findIndex((l) => l.startsWith(programa + ': '));
      assert.ok(inicio >= 0, 'maqueta no dice nada de ' + programa);
      const detalles = [];
      for (let i = inicio + 1; i < lineas.length && lineas[i].startsWith('  '); ++i) detalles.push(lineas[i].slice(2));
      const campos = [...tabla[k].matchAll(/"((?:[^"]|"")*)"/g)].map((m) => m[1].replaceAll('""', '"'));
      assert.equal(campos[0], programa);
      return {
        linea: lineas[inicio].slice(programa.length + 2),
        nota: campos[2],
        motivo: campos[4],
        comprobaciones: detalles.filter((d) => !d.startsWith('aviso: ')),
        avisos: detalles.filter((d) => d.startsWith('aviso: ')).map((d) => d.slice(7)),
      };
    });
  } finally {
    rmSync(temporal, { recursive: true, force: true });
  }
}

// Loads `programa` in the simulated CQM1 and presses «Comprobar»; the
// verdict the page shows, and the core's answer.
async function Comprobar(pagina, programa) {
  await pagina.fill('#Programa', programa);
  await pagina.click('#Cargar');
  assert.equal(await pagina.getAttribute('#Errores', 'data-estado'), 'cargado');
  await pagina.click('#BotonComprobar');
  await pagina.waitForSelector('#Veredicto:not([data-estado="comprobando"])', { timeout: 30000 });
  return pagina.evaluate(() => ({
    r: window.maqueta.veredicto,
    texto: document.getElementById('Veredicto').textContent,
    nota: document.getElementById('Nota').textContent,
    ms: Number(document.getElementById('Practicas1').dataset.msComprobar),
  }));
}

prueba('cada práctica incluida da en la página el veredicto de maqueta --corregir', async ({ pagina, errores }) => {
  const practicas = readdirSync(carpeta).filter((f) => f.endsWith('.ini')).sort();
  assert.equal(practicas.length, 7);
  const opciones = await pagina.$$eval('#PracticasIncluidas option', (os) => os.map((o) => o.textContent));
  assert.equal(opciones.length, practicas.length + 1);
  let lento = 0;
  for (const [k, ini] of practicas.entries()) {
    const base = join(carpeta, ini.slice(0, -4));
    const programas = [base + '.solucion.txt', base + '.mal.txt'];
    const esperados = Escritorio(join(carpeta, ini), programas);
    await pagina.selectOption('#PracticasIncluidas', String(k));
    assert.equal(await pagina.getAttribute('#Practicas1', 'data-practica'), ini);
    for (const [i, programa] of programas.entries()) {
      const e = esperados[i];
      const { r, texto, nota, ms } = await Comprobar(pagina, readFileSync(programa, 'utf8'));
      const donde = `${ini}, ${i === 0 ? 'solución' : 'programa erróneo'}`;
      assert.equal(r.linea, e.linea, donde);
      assert.equal(r.nota, e.nota, donde);
      assert.equal(r.correcta ? '' : r.motivo, e.motivo, donde);
      assert.deepEqual(r.comprobaciones, e.comprobaciones, donde);
      assert.deepEqual(r.avisos, e.avisos, donde);
      // Shown as the window shows it.
      assert.equal(texto.split('\n')[0], e.linea, donde);
      assert.equal(nota, 'Nota: ' + e.nota, donde);
      lento = Math.max(lento, ms);
    }
    // The solution is correct, the wrong program is not.
    assert.match(esperados[0].linea, /^Correcta/, ini);
    assert.match(esperados[1].linea, /^Incorrecta/, ini);
  }
  console.log(`        (la comprobación más lenta en la página: ${lento} ms)`);
  assert.deepEqual(errores, []);
});

prueba('la comprobación dibuja su diagrama con las pistas nombradas', async ({ pagina, errores }) => {
  await pagina.selectOption('#PracticasIncluidas', '0');
  assert.equal(await pagina.textContent('#Titulo'), 'Ida y vuelta de A');
  assert.match(await pagina.inputValue('#Enunciado'), /^Cada vez que se pulsa marcha \(entrada 010\.00\)/);
  const { r } = await Comprobar(pagina, readFileSync(join(carpeta, '1-ida-y-vuelta.mal.txt'), 'utf8'));
  assert.equal(await pagina.isVisible('#Lienzo'), true);
  assert.equal(await pagina.textContent('#TituloDiagrama'), 'Comprobación: Ida y vuelta de A');
  const pistas = (await pagina.getAttribute('#Lienzo', 'data-pistas')).split(',');
  const esperadas = [];
  for (let k = 0; k < 10; ++k) esperadas.push('S' + k);
  for (let k = 0; k < 8; ++k) esperadas.push('D' + k);
  esperadas.push('Pieza', 'Lugar', 'A', 'B', 'C', 'D', '010.00');
  assert.deepEqual(pistas, esperadas);
  // Marcha pressed at 1 s and 3 s for half a second: the practice's input.
  assert.deepEqual(r.diagrama.estimulos, [{ nombre: '010.00', encendida: [[1000, 1500], [3000, 3500]] }]);
  // The wrong program breaks "nunca = dos-bobinas" when A arrives while
  // marcha is still held: one red mark there, the second cursor on it.
  const rotas = r.diagrama.marcas.filter((m) => !m.cumplida);
  assert.equal(rotas.length, 1);
  assert.ok(rotas[0].ms > 1000 && rotas[0].ms < 1500, 'la marca cae en la primera pulsación');
  assert.deepEqual(r.diagrama.cursores, [0, rotas[0].ms]);
  assert.match(await pagina.textContent('#Lectura'), /^Cursor 1: 0,000 s {3}Cursor 2: 1,[0-4]\d\d s/);
  // Drawn: names in the margin, S0's red and A's white line on the tracks.
  const colores = await pagina.$eval('#Lienzo', (c) => {
    const g = c.getContext('2d');
    const cuenta = (x, y, w, h, f) => {
      const d = g.getImageData(x, y, w, h).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) n += f(d[i], d[i + 1], d[i + 2]);
      return n;
    };
    return {
      nombres: cuenta(0, 0, 70, c.height, (r, v, a) => r + v + a > 200),
      s0: cuenta(72, 6, 820, 14, (r, v, a) => r > 200 && v < 60 && a < 60),
      a: cuenta(72, 390, 820, 52, (r, v, a) => r > 200 && v > 200 && a > 200),
    };
  });
  assert.ok(colores.nombres > 500, 'sin nombres: ' + colores.nombres);
  assert.ok(colores.s0 > 20, 'S0 sin dibujar: ' + colores.s0);
  assert.ok(colores.a > 20, 'A sin dibujar: ' + colores.a);
  assert.deepEqual(errores, []);
});

prueba('una práctica con errores dice su línea; la última abierta se recuerda', async ({ pagina, errores }) => {
  await pagina.selectOption('#PracticasIncluidas', '2');
  const titulo = await pagina.textContent('#Titulo');
  // Line 5 names a cylinder the rig does not have.
  const mala = '[practica]\ntitulo = Mala\n\n[comprobar]\nsecuencia = A+ X+\ntiempo = 5 s\n';
  await pagina.setInputFiles('#AbrirPractica1', { name: 'mala.ini', mimeType: 'text/plain', buffer: Buffer.from(mala) });
  await pagina.waitForSelector('#ErrorPractica:not([hidden])');
  assert.match(await pagina.textContent('#ErrorPractica'), /^La práctica «mala\.ini» tiene errores:\nLínea 5: /);
  // The practice open before stays.
  assert.equal(await pagina.textContent('#Titulo'), titulo);
  // More than 64 KiB is no practice, unread.
  await pagina.setInputFiles('#AbrirPractica1', { name: 'grande.ini', mimeType: 'text/plain', buffer: Buffer.alloc(65 * 1024, 0x20) });
  await Esperar(pagina, async () => (await pagina.textContent('#ErrorPractica')).startsWith('«grande.ini»'), 'el aviso de tamaño');
  assert.equal(await pagina.textContent('#ErrorPractica'), '«grande.ini» no es una práctica: tiene más de 64 KiB.');

  // A good one from the user's files, without a program loaded.
  const buena = readFileSync(join(carpeta, '4-contador.ini'), 'utf8');
  await pagina.setInputFiles('#AbrirPractica1', { name: 'mia.ini', mimeType: 'text/plain', buffer: Buffer.from(buena) });
  await pagina.waitForSelector('#ErrorPractica[hidden]', { state: 'attached' });
  assert.equal(await pagina.getAttribute('#Practicas1', 'data-practica'), 'mia.ini');
  await pagina.click('#BotonComprobar');
  await pagina.waitForSelector('#Veredicto[data-estado="sin-programa"]');
  assert.match(await pagina.textContent('#Veredicto'), /^El CQM1 simulado no tiene programa/);
  // Opened again on the next visit.
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  assert.equal(await pagina.getAttribute('#Practicas1', 'data-practica'), 'mia.ini');
  assert.equal(await pagina.inputValue('#PracticasIncluidas'), '3');
  assert.equal(await pagina.isEnabled('#BotonComprobar'), true);
  assert.deepEqual(errores, []);
});
