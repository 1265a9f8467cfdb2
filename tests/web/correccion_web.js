// Grades every shipped practice with its solution and its wrong program
// on the WebAssembly build of link/'s core, and compares each verdict, its
// reason, its time, its checks and its warnings with what the desktop's
// `maqueta --corregir` prints for the same files.
//
//   node correccion_web.js MODULO.js CARPETA_PRACTICAS MAQUETA
//
// Exit status 0 when every verdict matches, 1 otherwise.
'use strict';

const fs = require('fs');
const path = require('path');
const {spawnSync} = require('child_process');
const {performance} = require('perf_hooks');

const [modulo, carpeta, maqueta] = process.argv.slice(2);
if (!modulo || !carpeta || !maqueta) {
  console.error('uso: node correccion_web.js MODULO.js CARPETA_PRACTICAS MAQUETA');
  process.exit(2);
}

// The lines `maqueta --corregir` prints for one program: its verdict line,
// then its details indented by two spaces.
function LeerEscritorio(salida, programa) {
  const lineas = salida.split('\n');
  const inicio = lineas.findIndex((l) => l.startsWith(programa + ': '));
  if (inicio < 0) return null;
  const linea = lineas[inicio].slice(programa.length + 2);
  const detalles = [];
  for (let k = inicio + 1; k < lineas.length && lineas[k].startsWith('  '); ++k) {
    detalles.push(lineas[k].slice(2));
  }
  const r = {linea, comprobaciones: detalles.filter((d) => !d.startsWith('aviso: ')),
             avisos: detalles.filter((d) => d.startsWith('aviso: ')).map((d) => d.slice(7))};
  let m;
  if ((m = /^Correcta \((.*)\)$/.exec(linea))) {
    Object.assign(r, {clase: 'Correcta', segundos: m[1], motivo: ''});
  } else if ((m = /^Incorrecta a los ([0-9]+,[0-9]+ s): (.*)$/.exec(linea))) {
    Object.assign(r, {clase: 'Incorrecta', segundos: m[1], motivo: m[2]});
  } else if ((m = /^No carga: (.*)$/.exec(linea))) {
    Object.assign(r, {clase: 'No carga', segundos: null, motivo: m[1]});
  } else {
    r.clase = '?';
  }
  return r;
}

// The same fields of the core's verdict.
function DeNucleo(v) {
  if (v.correcta) return {clase: 'Correcta', segundos: v.segundos, motivo: ''};
  if (v.no_carga) return {clase: 'No carga', segundos: null, motivo: v.motivo.slice('no carga: '.length)};
  return {clase: 'Incorrecta', segundos: v.segundos, motivo: v.motivo};
}

function Iguales(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

async function Principal() {
  const nucleo = await require(path.resolve(modulo))();
  const corregir = (practica, programa) => {
    const p = nucleo._malloc(practica.length + 1);
    const q = nucleo._malloc(programa.length + 1);
    nucleo.HEAPU8.set(practica, p);
    nucleo.HEAPU8.set(programa, q);
    const texto = nucleo.UTF8ToString(
        nucleo._CorregirPractica(p, practica.length, q, programa.length));
    nucleo._free(p);
    nucleo._free(q);
    return JSON.parse(texto);
  };

  const practicas = fs.readdirSync(carpeta).filter((f) => f.endsWith('.ini')).sort();
  if (practicas.length === 0) throw new Error('no hay prácticas en ' + carpeta);
  let distintos = 0;
  let total = 0;
  let msNucleo = 0;
  let msEscritorio = 0;
  for (const ini of practicas) {
    const base = path.join(carpeta, ini.slice(0, -4));
    const rutaPractica = path.join(carpeta, ini);
    const programas = [base + '.solucion.txt', base + '.mal.txt'];
    for (const p of programas) {
      if (!fs.existsSync(p)) throw new Error('falta ' + p);
    }
    let t = performance.now();
    const escritorio = spawnSync(maqueta, ['--corregir', rutaPractica, ...programas],
                                 {encoding: 'utf8'});
    msEscritorio += performance.now() - t;
    if (escritorio.status !== 0 && escritorio.status !== 1) {
      throw new Error(`${maqueta} --corregir ${rutaPractica}: estado ${escritorio.status}\n` +
                      escritorio.stderr);
    }
    const practica = fs.readFileSync(rutaPractica);
    for (const programa of programas) {
      t = performance.now();
      const v = corregir(practica, fs.readFileSync(programa));
      msNucleo += performance.now() - t;
      ++total;
      if (v.practica !== undefined) throw new Error(rutaPractica + ': ' + v.practica);
      const e = LeerEscritorio(escritorio.stdout, programa);
      const n = DeNucleo(v);
      const iguales = e !== null && e.clase === n.clase && e.segundos === n.segundos &&
                      e.motivo === n.motivo && Iguales(e.comprobaciones, v.comprobaciones) &&
                      Iguales(e.avisos, v.avisos);
      if (!iguales) ++distintos;
      console.log(`${iguales ? 'igual   ' : 'DISTINTO'} ${path.basename(programa)}: ` +
                  `${n.clase}${n.segundos ? ' ' + n.segundos : ''}${n.motivo ? ': ' + n.motivo : ''}` +
                  ` (${v.ms} ms, nota ${v.nota})`);
      if (!iguales) {
        console.log('  escritorio: ' + (e ? e.linea : '(sin línea)'));
        console.log('  núcleo:     ' + JSON.stringify(v));
      }
    }
  }
  console.log(`${total - distintos} de ${total} veredictos iguales; ` +
              `WebAssembly ${msNucleo.toFixed(0)} ms en corregir, ` +
              `maqueta --corregir ${msEscritorio.toFixed(0)} ms (con el arranque de cada proceso)`);
  return distintos === 0 ? 0 : 1;
}

Principal().then((estado) => process.exit(estado), (error) => {
  console.error(error.stack || String(error));
  process.exit(2);
});
